#pragma once

#include "pyast/nfkc.h"

namespace velto::template_parser {

// Variable names compare in NFKC form, as Python compares identifiers.
using pyast::nfkc;

}  // namespace velto::template_parser
