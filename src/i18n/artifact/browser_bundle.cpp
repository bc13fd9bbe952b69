/*
 * Cuts a smaller Fluent bundle out of a compiled one, keeping the requested messages and those
 * they refer to, directly or through others. The text is parsed once to find where each message
 * starts and what it references; a worklist then marks the reached messages, and their bytes are
 * copied unchanged. The ids in the spans and the index view the caller's text, so it must stay in
 * place until the call returns.
 */
#include "i18n/artifact/browser_bundle.h"

#include <unordered_map>
#include <variant>
#include <vector>

#include "fluent/message_references.h"
#include "fluent/parser.h"

namespace velto::i18n {
namespace {

struct BundleMessageSpan {
  std::string_view id;
  std::size_t start = 0;
  std::size_t end = 0;
  std::set<std::string> references;
};

I18nError bundle_error(std::string message) {
  return I18nError::make(I18nErrorCode::BrowserBundle, std::move(message));
}

}  // namespace

I18nError missing_bundle_error(std::string_view bundle_locale) {
  std::string message = "browser partition refers to missing bundle ";
  message += bundle_locale;
  return bundle_error(std::move(message));
}

I18nResult<std::string> build_browser_bundle(const ArtifactTexts& artifacts, std::string_view bundle_locale,
                                             const InternalIds& ids) {
  const auto found = artifacts.find(bundle_locale);
  if (found == artifacts.end()) return missing_bundle_error(bundle_locale);
  return build_browser_bundle(found->second, ids);
}

I18nResult<std::string> build_browser_bundle(std::string_view text, const InternalIds& ids) {
  const fluent::SourceSpanText shared = fluent::new_shared_source(text);
  // The lists are only walked here.
  fluent::ParseResult parsed = fluent::parse_ftl_source(shared, fluent::AttributeIndex::skipped);
  if (!parsed.errors.empty()) {
    return bundle_error("could not parse checked browser bundle: " + fluent::describe_errors(parsed.errors));
  }

  // Entries come in text order, so the spans are sorted by start already.
  std::vector<BundleMessageSpan> spans;
  spans.reserve(parsed.resource.body.size());
  for (const fluent::Entry& entry : parsed.resource.body) {
    const auto* message = std::get_if<fluent::Message>(&entry);
    if (message == nullptr) return bundle_error("checked browser bundle contains a non-message entry");
    BundleMessageSpan& span = spans.emplace_back();
    span.id = text;
    span.id = span.id.substr(message->id.name.start(), message->id.name.size());
    span.start = message->id.name.start();
    if (message->value) fluent::collect_message_references(*message->value, span.references);
    for (const fluent::Attribute& attribute : message->attributes) {
      fluent::collect_message_references(attribute.value, span.references);
    }
  }
  // A span runs to the next message's start, so the text between goes with the earlier one: starts
  // 0, 20 and 45 in 60 bytes give [0,20), [20,45) and [45,60).
  for (std::size_t i = 0; i < spans.size(); ++i) spans[i].end = i + 1 < spans.size() ? spans[i + 1].start : text.size();

  std::unordered_map<std::string_view, std::size_t> index;
  index.reserve(spans.size());
  // emplace keeps the first index when an id occurs twice, so a later duplicate is never marked.
  for (std::size_t i = 0; i < spans.size(); ++i) index.emplace(spans[i].id, i);

  // Last in, first out; the visited set ends cycles and repeats.
  std::vector<std::string_view> work(ids.begin(), ids.end());
  std::vector<bool> visited(spans.size(), false);
  std::set<std::string_view> seen;
  while (!work.empty()) {
    const std::string_view id = work.back();
    work.pop_back();
    // With a and b referring to each other, a pushes b, b pushes a again, and that second a is
    // dropped here.
    if (!seen.insert(id).second) continue;
    const auto at = index.find(id);
    if (at == index.end()) {
      std::string message = "browser bundle closure refers to missing internal message ";
      message += id;
      return bundle_error(std::move(message));
    }
    visited[at->second] = true;
    // The pushed views point into the reference sets, which stay unchanged from here on.
    for (const std::string& reference : spans[at->second].references) work.push_back(reference);
  }

  std::string out;
  // Copies in text order, whatever order the walk took; with no ids the result is empty.
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (visited[i]) out.append(text, spans[i].start, spans[i].end - spans[i].start);
  }
  return out;
}

}  // namespace velto::i18n
