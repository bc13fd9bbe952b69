#pragma once

#include <string>
#include <string_view>

namespace velto::template_parser {

// Unicode normalization form NFKC; variable names compare in this form.
std::string nfkc(std::string_view text);

}  // namespace velto::template_parser
