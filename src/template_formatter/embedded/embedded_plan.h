// The first half of the embedded-format protocol: format the template,
// then offer each script and style body that can be moved safely to an
// outside provider, and say why each other one is not offered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "template_formatter/formatter_error.h"
#include "template_formatter/plan.h"
#include "template_formatter/python_bridge.h"

namespace velto::template_formatter {

struct EmbeddedFormatRequest {
  std::string region_id;
  EmbeddedLanguage language = EmbeddedLanguage::JavaScript;  // never Unsupported
  EmbeddedTag tag = EmbeddedTag::Script;
  std::string body;            // the formatted text's bytes, unchanged
  std::string provider_input;  // the body in provider form
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::size_t indent = 0;  // spaces before every spliced reply line
  std::string newline;
};

struct EmbeddedFormatNotice {
  std::string code;
  std::string message;
  std::optional<std::string> region_id;
  EmbeddedLanguage language = EmbeddedLanguage::Unsupported;  // Unsupported shows as no language
};

// Immutable once built; finishing only reads it.
struct EmbeddedFormatPlan {
  std::string id;
  std::string formatted_source;
  std::vector<EmbeddedFormatRequest> requests;
  std::vector<EmbeddedFormatNotice> notices;
};

inline constexpr std::string_view kEmbeddedSuppressedCode = "velto.format.embedded-suppressed";
inline constexpr std::string_view kEmbeddedLanguageUnsupportedCode = "velto.format.embedded-language-unsupported";
inline constexpr std::string_view kEmbeddedInterpolationCode = "velto.format.embedded-interpolation-unsupported";

// "javascript", "css", or absent for Unsupported.
std::optional<std::string_view> embedded_language_name(EmbeddedLanguage language);
// "script-body" or "style-body".
std::string_view embedded_region_kind_name(EmbeddedTag tag);

// "sha256:" and the hex digest of a fixed domain text, a NUL and the text.
std::string embedded_plan_id(std::string_view formatted);
// The first line terminator of the text decides; "\n" when it has none.
std::string_view embedded_plan_newline(std::string_view formatted);

FormatResult<EmbeddedFormatPlan> prepare_embedded_plan(std::string_view source,
                                                       const PythonBridge& python = builtin_python_bridge());

}  // namespace velto::template_formatter
