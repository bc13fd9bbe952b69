#pragma once

#include <string>
#include <string_view>

namespace velto::i18n::number {

// A copy without U+200E LEFT-TO-RIGHT MARK, U+200F RIGHT-TO-LEFT MARK and
// U+061C ARABIC LETTER MARK; nothing else changes. Formatted probes and
// typed input are compared only after this.
std::string strip_bidi_marks(std::string_view text);

}  // namespace velto::i18n::number
