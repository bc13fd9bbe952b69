#pragma once
// Facts about the `$component` initializers of a component script.
#include <string_view>
#include <vector>

#include "template_parser/analysis/identifier_range.h"

namespace velto::template_parser {

struct ComponentSourceFacts {
  bool ok = false;
  std::vector<IdentifierRange> identifiers;
  std::vector<ComponentSourceFact> facts;
  std::vector<ScopeWrite> scope_writes;
};

// A script that does not parse or fails the early-error checks gives
// ok = false and three empty lists.
ComponentSourceFacts analyze_component_source_impl(std::string_view input);

}  // namespace velto::template_parser
