#pragma once
// Characters that message arguments and the text function refuse.

#include <string_view>

namespace velto::i18n::runtime {

// U+000A, U+000D, U+001C, U+001D, U+001E, U+0085 or U+2029 anywhere in the
// text (U+2028, U+000B and U+000C are not paragraph boundaries here).
bool contains_paragraph_boundary(std::string_view text);

}  // namespace velto::i18n::runtime
