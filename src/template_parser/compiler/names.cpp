/*
 * Classifies tag and attribute names, tests text for blankness and builds name lists without
 * duplicates. The tests keep no state. UniqueNames does: it scans its list while that is short and
 * switches to a hash set later, keeping first-seen order throughout, and normalized_unique_names
 * feeds it names already in Form C.
 */
#include "template_parser/compiler/names.h"

#include "template_parser/parser/context.h"
#include "template_parser/tag_names.h"
#include "text/ascii.h"
#include "text/white_space.h"

namespace velto::template_parser::compiler {

namespace {

// Below this many names a linear scan beats hashing.
constexpr std::size_t kLinearUniqueLimit = 16;

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii::iequals(text.substr(0, prefix.size()), prefix);
}

}  // namespace

bool has_dynamic_attribute_prefix(std::string_view key) {
  return key.starts_with("@c-") || key.starts_with(":c-") || key.starts_with("$c-") ||
         starts_with_ascii_ci(key, "data-cev-");
}

bool is_valid_html_tag_name(std::string_view name) {
  if (name.empty() || !ascii::is_letter(name[0])) return false;
  for (char c : name.substr(1))
    if (!ascii::is_letter(c) && !ascii::is_digit(c) && c != '-' && c != '.' && c != '_') return false;
  return true;
}

bool is_blank(std::string_view text) { return white_space::trim(text).empty(); }

void UniqueNames::add(std::string name) {
  if (names_.size() < kLinearUniqueLimit) {
    for (const auto& n : names_)
      if (n == name) return;
    names_.push_back(std::move(name));
    // From here on the scan is skipped, so the set must first receive the names gathered so far.
    if (names_.size() == kLinearUniqueLimit) seen_.insert(names_.begin(), names_.end());
    return;
  }
  // insert takes a copy, which leaves name intact for the move below.
  if (!seen_.insert(name).second) return;
  names_.push_back(std::move(name));
}

std::vector<std::string> normalized_unique_names(std::span<const Token> tokens) {
  UniqueNames names;
  for (const auto& t : tokens) names.add(nfc(t.content));
  return names.take();
}

}  // namespace velto::template_parser::compiler
