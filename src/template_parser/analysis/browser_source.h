#pragma once
// Free identifiers of one browser-side expression or statement list.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "template_parser/analysis/identifier_range.h"

namespace velto::template_parser {

enum class BrowserAnalysisMode { Expression, Statement };

// "expression" or "statement", exactly; anything else has no mode.
std::optional<BrowserAnalysisMode> browser_analysis_mode(std::string_view text);

struct BrowserAnalysis {
  bool ok = false;
  std::vector<IdentifierRange> identifiers;
};

// Text that does not parse, fails the early-error checks or does not stay
// inside its wrapper gives ok = false and no identifiers.
BrowserAnalysis analyze_browser_source(std::string_view input, BrowserAnalysisMode mode);

// The ValueError text for a mode that is neither of the two.
std::string unknown_browser_mode_message(std::string_view mode);

}  // namespace velto::template_parser
