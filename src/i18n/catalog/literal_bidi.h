#pragma once

#include <string_view>

namespace velto::i18n {

// True when the decoded value of a Fluent string literal (raw text between
// the quotes, escapes as written) holds one of the refused bidi controls,
// written plainly or as a \uXXXX / \UXXXXXX escape.
bool literal_has_bidi_control(std::string_view raw);

}  // namespace velto::i18n
