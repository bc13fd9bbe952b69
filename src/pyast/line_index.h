#pragma once
// Forwarding header: the line index lives in text/line_index.h.
#include "text/line_index.h"

namespace velto::pyast {
using velto::LineCol;
using velto::LineIndex;
}  // namespace velto::pyast
