// The second half of the embedded-format protocol: check the provider's
// replies against the plan, splice the formatted bodies in at their
// elements' indentation, lay out again what the splices moved, and return
// the composition only when it verifies. All or nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "template_formatter/embedded/embedded_plan.h"
#include "template_formatter/formatter_error.h"
#include "template_formatter/python_bridge.h"

namespace velto::template_formatter {

inline constexpr std::string_view kProviderUnavailableCode = "velto.format.provider-unavailable";

// A reply as the host gives it, before its status is checked.
struct EmbeddedReply {
  std::string status;
  std::string plan_id;
  std::string region_id;
  std::optional<std::string> text;
  std::optional<std::string> provider;
  std::optional<std::string> message;
};

enum class EmbeddedResultStatus : std::uint8_t { Formatted, Unchanged, Unavailable, Error };

struct EmbeddedFormatResult {
  EmbeddedResultStatus status = EmbeddedResultStatus::Unchanged;
  std::string plan_id;
  std::string region_id;
  std::string text;                     // Formatted
  std::optional<std::string> provider;  // Formatted, when it names one
  std::string message;                  // Unavailable and Error
};

// The status rules: a reply of the wrong shape fails with ProviderInvalid,
// no range.
FormatResult<EmbeddedFormatResult> embedded_result_from_reply(EmbeddedReply reply);

struct EmbeddedComposition {
  std::string text;
  std::vector<EmbeddedFormatNotice> notices;  // the plan's, then one per unavailable provider
  std::vector<std::string> providers;         // distinct, ascending by bytes
};

FormatResult<EmbeddedComposition> finish_embedded_plan(const EmbeddedFormatPlan& plan,
                                                       const std::vector<EmbeddedFormatResult>& results,
                                                       const PythonBridge& python = builtin_python_bridge());

// The verification failure of a composed text, as a provider refusal.
FormatterError validate_composed_output(FormatterError error);

// What replaces a body for a formatted reply: the provider form of `text`
// on its own lines at `indent`, the end tag back at the element's column.
std::string embedded_replacement_text(std::string_view text, std::size_t indent, std::string_view newline);

}  // namespace velto::template_formatter
