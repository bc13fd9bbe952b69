/*
 * Formats a template and works out which of its script and style bodies can be handed to an
 * outside provider. The formatted text is parsed again and planned structurally, so the regions
 * found have offsets into that text and not into the caller's source. Each region then passes a
 * chain of tests that ends in a request, in a notice with the reason, or, for a blank body, in
 * neither. The plan id is a digest of the formatted text, which lets the finishing step refuse
 * results made for another plan.
 */
#include "template_formatter/embedded/embedded_plan.h"

#include <algorithm>

#include "crypto/sha256.h"
#include "template_formatter/embedded/body_reframe.h"
#include "template_formatter/format_driver.h"
#include "template_formatter/format_passes.h"
#include "template_formatter/layout_settings.h"
#include "template_formatter/projection_spans.h"
#include "template_formatter/source_text.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_formatter {

namespace {

// Versioned, so that a plan of another protocol version never matches.
constexpr std::string_view kPlanIdDomain = "velto.embedded-format-plan.v1";
// The length leaves out the literal's terminating NUL; embedded_plan_id adds its own separator.
static_assert(kPlanIdDomain.size() == 29);

// Both ranges are half-open, so touching is no overlap: a body from 10 to 20 is clear of a
// protected range from 20 to 30.
bool overlaps_protected(const EmbeddedRegion& region, const std::vector<ProtectedRange>& ranges) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const ProtectedRange& r) { return r.start < region.body_end && region.body_start < r.end; });
}

void push_embedded_notice(std::vector<EmbeddedFormatNotice>& notices, std::string_view code, std::string_view message,
                          const std::string& region_id, EmbeddedLanguage language) {
  notices.push_back({std::string(code), std::string(message), region_id, language});
}

}  // namespace

std::optional<std::string_view> embedded_language_name(EmbeddedLanguage language) {
  switch (language) {
    case EmbeddedLanguage::JavaScript: return "javascript";
    case EmbeddedLanguage::Css: return "css";
    case EmbeddedLanguage::Unsupported: break;
  }
  return std::nullopt;
}

std::string_view embedded_region_kind_name(EmbeddedTag tag) {
  return tag == EmbeddedTag::Script ? "script-body" : "style-body";
}

std::string embedded_plan_id(std::string_view formatted) {
  std::string bytes;
  bytes.reserve(kPlanIdDomain.size() + 1 + formatted.size());
  bytes.append(kPlanIdDomain);
  // The domain text contains no NUL, so this byte marks without ambiguity where the hashed
  // template begins.
  bytes.push_back('\0');
  bytes.append(formatted);
  return "sha256:" + crypto::sha256_hex(bytes);
}

// For "a\r\nb" the first hit is the CR at 1 and an LF follows, giving "\r\n". A CR followed by
// anything else, or by the end of the text, counts as a terminator by itself.
std::string_view embedded_plan_newline(std::string_view formatted) {
  const std::size_t at = formatted.find_first_of("\r\n");
  if (at == std::string_view::npos || formatted[at] == '\n') return "\n";
  return at + 1 < formatted.size() && formatted[at + 1] == '\n' ? "\r\n" : "\r";
}

FormatResult<EmbeddedFormatPlan> prepare_embedded_plan(std::string_view source, const PythonBridge& python) {
  auto formatted = format_and_verify(source, python);
  if (!formatted.ok()) return std::move(formatted.error());
  EmbeddedFormatPlan plan;
  plan.formatted_source = std::move(formatted.value());
  // A view into the plan's own string, which must not change while the regions below are read
  // through it.
  const std::string_view f = plan.formatted_source;

  auto parsed = template_parser::parse_template(f);
  if (!parsed.ok()) return reparse_failure_to_format_error(parsed.error());
  auto structural = plan_structural_edits(f, parsed.value(), python);
  if (!structural.ok()) return std::move(structural.error());
  const StructuralPlan& sp = structural.value();

  plan.id = embedded_plan_id(f);
  const std::string newline(embedded_plan_newline(f));

  // The first test that applies decides, so a region yields at most one notice.
  for (std::size_t n = 0; n < sp.embedded_regions.size(); ++n) {
    const EmbeddedRegion& region = sp.embedded_regions[n];
    // `n` counts all regions, of both tags and including skipped ones, which keeps ids unique: a
    // style followed by a script gives "style-body-0" and "script-body-1".
    const std::string region_id = std::string(embedded_region_kind_name(region.tag)) + "-" + std::to_string(n);
    if (overlaps_protected(region, sp.protected_ranges)) {
      push_embedded_notice(plan.notices, kEmbeddedSuppressedCode, "embedded body is protected by a formatter directive",
                           region_id, region.language);
      continue;
    }
    // Re-indenting it would move bytes that the enclosing body keeps.
    if (region.inside_kept_body) {
      push_embedded_notice(plan.notices, kEmbeddedSuppressedCode,
                           "embedded body is kept as written by an enclosing element", region_id, region.language);
      continue;
    }
    if (region.language == EmbeddedLanguage::Unsupported) {
      push_embedded_notice(plan.notices, kEmbeddedLanguageUnsupportedCode,
                           "embedded body has an alternate or dynamic language", region_id,
                           EmbeddedLanguage::Unsupported);
      continue;
    }
    // Unlike the other tests, this one fails the whole plan. It comes before the body is sliced,
    // so the later tests read only whole characters.
    if (!is_char_span(f, region.body_start, region.body_end))
      return source_invariant_error(region.body_start, region.body_end, "embedded body is not valid UTF-8 source");
    const std::string_view body = f.substr(region.body_start, region.body_end - region.body_start);
    if (region.has_expression_child || body.find("{{") != std::string_view::npos ||
        body.find("{#") != std::string_view::npos) {
      push_embedded_notice(plan.notices, kEmbeddedInterpolationCode,
                           "embedded body contains Velto interpolation or comment syntax without a context-safe "
                           "placeholder adapter",
                           region_id, region.language);
      continue;
    }
    // There is nothing to format here and nothing to report, so the region is passed over
    // silently.
    if (is_ascii_blank(body)) continue;
    // Runs on the body as written, before reframing shifts any line, since a token that spans
    // lines would have its content changed by the shift.
    if (scan_embedded_body(body, region.language)) {
      push_embedded_notice(plan.notices, kEmbeddedLanguageUnsupportedCode,
                           "embedded body contains a multiline whitespace-sensitive token that cannot be reindented "
                           "safely",
                           region_id, region.language);
      continue;
    }
    std::string provider_input = reframe_embedded_body(body);
    // Tested on the provider form, because dropping leading blank lines and indentation can bring
    // a sentinel to the very start.
    if (starts_with_language_sentinel(provider_input, region.language)) {
      push_embedded_notice(plan.notices, kEmbeddedLanguageUnsupportedCode,
                           "embedded body starts with a position-sensitive language sentinel that cannot be reframed "
                           "safely",
                           region_id, region.language);
      continue;
    }
    // The reply goes one step deeper than the region's own indentation; embedded_replacement_text
    // takes that step off again for the end tag.
    plan.requests.push_back({region_id, region.language, region.tag, std::string(body), std::move(provider_input),
                             region.body_start, region.body_end, region.indent + kIndentStep, newline});
  }
  return plan;
}

}  // namespace velto::template_formatter
