#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace velto::fluent {

// True for the twelve bidi controls that catalogs, literals, lowered text,
// link units and message arguments refuse (U+061C, U+200E, U+200F,
// U+202A..U+202E, U+2066..U+2069).
bool is_bidi_control(char32_t c);

bool contains_bidi_control(std::string_view text);

// Byte offset of the first bidi control in UTF-8 text, if any.
std::optional<std::size_t> find_bidi_control(std::string_view text);

}  // namespace velto::fluent
