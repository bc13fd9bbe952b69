#include "pyformat/format.h"

namespace velto::pyformat {

FormatOutcome format_module(const pyast::ParsedSource& parsed, const FormatOptions&) {
  FormatOutcome r;
  r.ok = true;
  r.text = std::string(parsed.source);
  return r;
}

}  // namespace velto::pyformat
