// How much of a caller's text a message quotes back (header-only).
#pragma once

#include <cstddef>
#include <string_view>

#include "text/utf8.h"

namespace velto {

// A message quotes at most this many characters of a caller's text, so the
// quote stays one short line: a whole document passed where a name belongs,
// or a long expression that fails as a whole, would otherwise come back
// inside the error.
inline constexpr std::size_t kExcerptChars = 80;

// Where the excerpt of `text` ends: after at most kExcerptChars characters
// (an invalid byte counts as one). Callers add "..." when it is not the end.
inline std::size_t excerpt_end(std::string_view text) {
  std::size_t i = 0;
  for (std::size_t chars = 0; i < text.size() && chars < kExcerptChars; ++chars) {
    char32_t c = 0;
    const int len = utf8::decode_strict(text, i, c);
    i += len == 0 ? 1 : static_cast<std::size_t>(len);
  }
  return i;
}

}  // namespace velto
