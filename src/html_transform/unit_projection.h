#pragma once

#include <cstddef>
#include <cstdint>

namespace velto::html_transform {

// Copies UTF-16 or UTF-32 code units as one byte each: ASCII units as they
// are, every other unit as 0x80. The marker scan only ever stops at ASCII
// bytes, so scanning the copy gives code point offsets into the original
// text without encoding it. Returns false, with `out` unspecified, when a
// unit is a surrogate: such text has no UTF-8 form.
bool project_units(const std::uint16_t* units, std::size_t count, char* out);
bool project_units(const std::uint32_t* units, std::size_t count, char* out);

}  // namespace velto::html_transform
