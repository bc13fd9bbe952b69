/*
 * Takes a plan and the provider's results for it, and builds the final template text. Replies are
 * first checked for shape and turned into typed results; finish_embedded_plan then pairs each
 * result with its request, checks formatted text, re-indents it and collects byte-range
 * replacements. The replacements are sorted and spliced in one pass over the plan's formatted
 * source, and the composed text goes through the formatter once more. A failure at any step
 * returns an error in place of a composition, so no partly spliced text gets out.
 */
#include "template_formatter/embedded/embedded_compose.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "json/quoted_form.h"
#include "template_formatter/embedded/body_reframe.h"
#include "template_formatter/embedded/script_data_states.h"
#include "template_formatter/format_driver.h"
#include "template_formatter/layout_settings.h"
#include "text/ascii.h"

namespace velto::template_formatter {

namespace {

FormatterError provider_invalid(std::string message, std::optional<ByteRange> range = std::nullopt) {
  FormatterError e;
  e.kind = FormatterErrorKind::ProviderInvalid;
  e.message = std::move(message);
  e.range = range;
  return e;
}

bool contains_ignoring_ascii_case(std::string_view text, std::string_view lower_needle) {
  if (lower_needle.size() > text.size()) return false;
  for (std::size_t i = 0; i + lower_needle.size() <= text.size(); ++i)
    if (ascii::iequals(text.substr(i, lower_needle.size()), lower_needle)) return true;
  return false;
}

// The checks of one formatted reply, in order; empty when it may be spliced.
FormatStatus check_formatted_text(const EmbeddedFormatRequest& request, std::string_view text) {
  const ByteRange range{request.start, request.end};
  const std::string quoted_id = json::quoted_form(request.region_id);
  // The needle has no closing `>`, so an end tag with spaces or attributes after its name is
  // caught as well.
  const std::string_view closing = request.tag == EmbeddedTag::Script ? "</script" : "</style";
  if (contains_ignoring_ascii_case(text, closing))
    return provider_invalid(
        "provider output for " + quoted_id + " contains forbidden delimiter " + std::string(closing), range);
  // Only a "<!--" can make a browser read past the element's end tag.
  if (request.tag == EmbeddedTag::Script && !script_body_keeps_element_end(text))
    return provider_invalid("provider output for " + quoted_id + " contains forbidden delimiter <!--", range);
  // The composed text is parsed as a template again, where these openers in a reply would turn
  // script or style bytes into template syntax.
  for (std::string_view delimiter : {std::string_view("{{"), std::string_view("{#")})
    if (text.find(delimiter) != std::string_view::npos)
      return provider_invalid(
          "provider output for " + quoted_id + " contains forbidden Velto delimiter " + std::string(delimiter), range);
  // The scan reads the raw reply, but the sentinel test needs the reframed one: a reply of a blank
  // line followed by "#!x" starts with the sentinel only after reframing has dropped the blank
  // line.
  if (scan_embedded_body(text, request.language) ||
      starts_with_language_sentinel(reframe_embedded_body(text), request.language))
    return provider_invalid(
        "provider output for " + quoted_id + " contains language bytes that cannot be reframed safely", range);
  return std::nullopt;
}

// Half-open byte range into the plan's formatted source, with the text that takes its place.
struct Replacement {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string text;
};

}  // namespace

FormatResult<EmbeddedFormatResult> embedded_result_from_reply(EmbeddedReply reply) {
  EmbeddedFormatResult r;
  r.plan_id = std::move(reply.plan_id);
  r.region_id = std::move(reply.region_id);
  // The branches move other fields out of `reply` but leave the status alone, so this reference
  // still holds the word for the final error message.
  const std::string& s = reply.status;
  if (s == "formatted") {
    if (reply.message) return provider_invalid("a formatted embedded result cannot carry an error message");
    if (!reply.text) return provider_invalid("a formatted embedded result requires text");
    r.status = EmbeddedResultStatus::Formatted;
    r.text = std::move(*reply.text);
    // The provider name is optional here, while the other three statuses refuse a reply that
    // carries one.
    r.provider = std::move(reply.provider);
  } else if (s == "unchanged") {
    if (reply.text || reply.provider || reply.message)
      return provider_invalid("an unchanged embedded result cannot carry output fields");
    r.status = EmbeddedResultStatus::Unchanged;
  } else if (s == "unavailable") {
    if (reply.text || reply.provider)
      return provider_invalid("an unavailable embedded result cannot carry formatted output");
    if (!reply.message) return provider_invalid("an unavailable embedded result requires a message");
    r.status = EmbeddedResultStatus::Unavailable;
    r.message = std::move(*reply.message);
  } else if (s == "error") {
    if (reply.text || reply.provider) return provider_invalid("an error embedded result cannot carry formatted output");
    if (!reply.message) return provider_invalid("an error embedded result requires a message");
    r.status = EmbeddedResultStatus::Error;
    r.message = std::move(*reply.message);
  } else {
    return provider_invalid("unknown embedded result status " + json::quoted_form(s));
  }
  return r;
}

// With indent 4 and newline "\n", the text "x\ny" becomes a newline, four spaces and x, a newline,
// four spaces and y, then a newline and the spaces for the end tag. The reframed text holds only
// LF breaks, so replacing each of them gives the whole body the template's own newline.
std::string embedded_replacement_text(std::string_view text, std::size_t indent, std::string_view newline) {
  const std::string reframed = reframe_embedded_body(text);
  // A reply with nothing but blank lines empties the element, leaving the end tag directly after
  // the start tag.
  if (reframed.empty()) return {};
  const std::string pad(indent, ' ');
  std::string out;
  // Allows for about eight line breaks; a longer body just makes the string grow.
  out.reserve(reframed.size() + (indent + newline.size()) * 8);
  out.append(newline);
  out.append(pad);
  for (char c : reframed) {
    if (c == '\n') {
      out.append(newline);
      out.append(pad);
    } else {
      out.push_back(c);
    }
  }
  out.append(newline);
  // The end tag sits one step left of the body. The test keeps the unsigned subtraction from
  // wrapping when `indent` is smaller than a step.
  out.append(indent > kIndentStep ? indent - kIndentStep : 0, ' ');
  return out;
}

// Whatever kind the formatter reported becomes ProviderInvalid, while its message and range are
// carried along.
FormatterError validate_composed_output(FormatterError error) {
  return provider_invalid("composed embedded output failed Velto validation: " + error.message, error.range);
}

// Works in three stages: match results to requests, turn them into replacements, then splice and
// verify. Results may come in any order, since they are matched by region id.
FormatResult<EmbeddedComposition> finish_embedded_plan(const EmbeddedFormatPlan& plan,
                                                       const std::vector<EmbeddedFormatResult>& results,
                                                       const PythonBridge& python) {
  // Requests by region id.
  std::unordered_map<std::string_view, std::size_t> request_of;
  // The keys are views of the ids inside `plan`, which outlives the map.
  for (std::size_t i = 0; i < plan.requests.size(); ++i) request_of.emplace(plan.requests[i].region_id, i);

  // One result for each request.
  if (results.size() != plan.requests.size())
    return provider_invalid("embedded result count " + std::to_string(results.size()) +
                            " does not match request count " + std::to_string(plan.requests.size()));

  // Every result names this plan and one request, once.
  std::vector<const EmbeddedFormatResult*> result_of(plan.requests.size(), nullptr);
  // The counts are equal, and unknown or repeated ids are refused, so once this loop ends every
  // slot of `result_of` is filled. The loop over the requests relies on that when it dereferences
  // a slot without a null test.
  for (const EmbeddedFormatResult& r : results) {
    if (r.plan_id != plan.id) return provider_invalid("embedded result belongs to a different plan");
    const auto it = request_of.find(r.region_id);
    if (it == request_of.end()) return provider_invalid("unknown embedded region ID " + json::quoted_form(r.region_id));
    if (result_of[it->second])
      return provider_invalid("duplicate embedded result for " + json::quoted_form(r.region_id));
    result_of[it->second] = &r;
  }

  // Per request, in plan order.
  EmbeddedComposition out;
  out.notices = plan.notices;
  // A set, so that the names come out distinct and in ascending order however many regions share a
  // provider.
  std::set<std::string> providers;
  std::vector<Replacement> replacements;
  for (std::size_t i = 0; i < plan.requests.size(); ++i) {
    const EmbeddedFormatRequest& request = plan.requests[i];
    const EmbeddedFormatResult& r = *result_of[i];
    switch (r.status) {
      case EmbeddedResultStatus::Unchanged: break;
      case EmbeddedResultStatus::Unavailable:
        // An unavailable provider is not a failure: its region keeps the bytes it has and the
        // caller gets a notice.
        out.notices.push_back({std::string(kProviderUnavailableCode), r.message, request.region_id, request.language});
        break;
      case EmbeddedResultStatus::Error:
        // One provider error fails the whole composition, even when other regions were formatted.
        return provider_invalid("provider failed for " + json::quoted_form(request.region_id) + ": " + r.message,
                                ByteRange{request.start, request.end});
      case EmbeddedResultStatus::Formatted:
        // Has to come before the replacement is built, because nothing later looks at a single
        // reply on its own.
        if (auto refused = check_formatted_text(request, r.text)) return std::move(*refused);
        if (r.provider) providers.insert(*r.provider);
        replacements.push_back(
            {request.start, request.end, embedded_replacement_text(r.text, request.indent, request.newline)});
        break;
    }
  }

  // In document order, without overlaps.
  std::stable_sort(replacements.begin(), replacements.end(),
                   [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
  const std::string_view f = plan.formatted_source;
  std::uint64_t previous_end = 0;
  std::size_t size = f.size();
  for (const Replacement& rep : replacements) {
    // Ranges that only touch are accepted: one may start exactly where the previous one ended. The
    // build loop needs this order, as `rep.start - at` would wrap if a range began before `at`.
    if (rep.start < previous_end) return provider_invalid("embedded replacement ranges overlap");
    previous_end = rep.end;
    // For example, 100 bytes with the range 40 to 50 replaced by 25 bytes give 115. The old length
    // is subtracted first, which cannot wrap while the ranges are disjoint and lie inside the
    // source.
    size = size - (rep.end - rep.start) + rep.text.size();
  }

  // One forward build.
  std::string composed;
  composed.reserve(size);
  std::uint64_t at = 0;
  for (const Replacement& rep : replacements) {
    composed.append(f.substr(at, rep.start - at));
    composed.append(rep.text);
    at = rep.end;
  }
  composed.append(f.substr(at));

  // A splice moves what follows its end tag on that line, whose layout
  // depends on its column (an expression over lines, a start tag, a body
  // moving with it): the formatter lays that out again. It keeps every
  // spliced body as it is, and returns only a text that it verified.
  auto verified = format_and_verify(composed, python);
  // Reached even when no body was replaced, so an unchanged composition is verified like any
  // other.
  if (!verified.ok()) return validate_composed_output(std::move(verified.error()));

  out.text = std::move(verified.value());
  out.providers.assign(providers.begin(), providers.end());
  return out;
}

}  // namespace velto::template_formatter
