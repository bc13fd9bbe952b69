#include "i18n/compiler/fallbacks.h"

#include <unordered_set>

namespace velto::i18n {
namespace {

const std::vector<std::string>* fallbacks_of(const Fallbacks& fallbacks, std::string_view locale) {
  const auto found = fallbacks.find(std::string(locale));
  return found == fallbacks.end() ? nullptr : &found->second;
}

// One open visit: the locale's fallback list and the next one to walk.
struct Frame {
  const std::string* locale;
  const std::vector<std::string>* list;
  std::size_t next = 0;
};

}  // namespace

std::optional<I18nError> check_fallback_cycles(const Fallbacks& fallbacks) {
  std::unordered_set<std::string_view> done;
  std::unordered_set<std::string_view> visiting;
  std::vector<Frame> path;
  // Returns false when `locale` closes a cycle; else opens its visit, or
  // does nothing when it is finished already.
  const auto enter = [&](const std::string& locale) {
    if (!visiting.insert(locale).second) return false;
    if (done.contains(locale)) {
      visiting.erase(locale);
      return true;
    }
    path.push_back(Frame{&locale, fallbacks_of(fallbacks, locale)});
    return true;
  };
  // Each finished walk leaves `visiting` empty again; clearing it per key
  // would cost its bucket count every time.
  for (const auto& entry : fallbacks) {
    if (!enter(entry.first)) {
      return I18nError::make(I18nErrorCode::FallbackCycle, "fallback graph contains a cycle through " + entry.first);
    }
    while (!path.empty()) {
      Frame& top = path.back();
      if (top.list != nullptr && top.next < top.list->size()) {
        const std::string& target = (*top.list)[top.next++];
        if (!enter(target)) {
          return I18nError::make(I18nErrorCode::FallbackCycle, "fallback graph contains a cycle through " + target);
        }
        continue;
      }
      visiting.erase(*top.locale);
      done.insert(*top.locale);
      path.pop_back();
    }
  }
  return std::nullopt;
}

void expand_fallbacks(const Fallbacks& fallbacks, std::string_view locale, std::vector<std::string>& chain) {
  std::unordered_set<std::string> held(chain.begin(), chain.end());
  std::vector<Frame> path;
  static const std::string kNone;
  path.push_back(Frame{&kNone, fallbacks_of(fallbacks, locale)});
  while (!path.empty()) {
    Frame& top = path.back();
    if (top.list == nullptr || top.next >= top.list->size()) {
      path.pop_back();
      continue;
    }
    const std::string& target = (*top.list)[top.next++];
    if (!held.insert(target).second) continue;
    chain.push_back(target);
    path.push_back(Frame{&target, fallbacks_of(fallbacks, target)});
  }
}

}  // namespace velto::i18n
