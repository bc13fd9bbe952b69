#pragma once

#include <string>

namespace velto::json {

// A finite double as messages name it: the shortest digits that read back
// as the same value, in plain decimal notation (never an exponent), with
// ".0" added when there is no decimal point ("1.0", "-0.0", "1e21" as
// "1000000000000000000000.0").
std::string float_text(double value);

}  // namespace velto::json
