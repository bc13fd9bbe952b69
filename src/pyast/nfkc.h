#pragma once

#include <string>
#include <string_view>

namespace velto::pyast {

// Unicode normalization form NFKC: Python identifiers are compared and
// stored in this form.
std::string nfkc(std::string_view text);

// Unicode normalization form NFC.
std::string nfc(std::string_view text);

}  // namespace velto::pyast
