#include "py/core/build.h"

#include <cstring>
#include <span>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/utf8.h"

namespace velto::py {

namespace {

// Writes text already checked to be valid UTF-8 at `out` and moves `out`
// past it.
template <class Unit>
void fill_units(Unit*& out, std::string_view text) {
  const char* p = text.data();
  std::size_t i = 0;
  for (;;) {
    const std::size_t run = utf8::ascii_prefix(p + i, text.size() - i);
    if constexpr (sizeof(Unit) == 1) {
      std::memcpy(out, p + i, run);
      out += run;
    } else if constexpr (sizeof(Unit) == 2) {
      std::size_t k = 0;
#if defined(__SSE2__)
      for (; k + 16 <= run; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + k));
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8), _mm_unpackhi_epi8(bytes, zero));
      }
#endif
      for (; k < run; ++k) out[k] = static_cast<unsigned char>(p[i + k]);
      out += run;
    } else {
      for (std::size_t k = 0; k < run; ++k) *out++ = static_cast<unsigned char>(p[i + k]);
    }
    i += run;
    if (i == text.size()) return;
    const char32_t c = utf8::decode_checked_multibyte(p, i);
    *out++ = static_cast<Unit>(c);
  }
}

// Adds the characters of `text` to `chars` and raises `widest` to its
// widest one; false if the text is not valid UTF-8.
bool measure(std::string_view text, std::size_t& chars, char32_t& widest) {
  const std::size_t size = text.size();
  std::size_t i = 0;
  for (;;) {
    const std::size_t run = utf8::ascii_prefix(text.data() + i, size - i);
    i += run;
    chars += run;
    if (i == size) return true;
    char32_t c = 0;
    const int len = utf8::decode_strict(text, i, c);
    if (len == 0) return false;
    if (c > widest) widest = c;
    i += static_cast<std::size_t>(len);
    ++chars;
  }
}

// A str of `chars` characters, none wider than `widest`, filled from the
// pieces in order (valid UTF-8, measured by `measure`).
Ref str_of_measured(std::span<const std::string_view> pieces, std::size_t chars, char32_t widest) {
  Ref out = Ref::steal(PyUnicode_New(checked_cast<Py_ssize_t>(chars), widest ? widest : 127));
  if (!out) return out;
  void* data = PyUnicode_DATA(out.get());
  const auto fill = [&](auto* units) {
    for (const std::string_view piece : pieces) {
      if (!piece.empty()) fill_units(units, piece);
    }
  };
  if (widest == 0) {
    auto* to = static_cast<char*>(data);
    for (const std::string_view piece : pieces) {
      if (!piece.empty()) std::memcpy(to, piece.data(), piece.size());
      to += piece.size();
    }
  } else if (widest < 0x100) {
    fill(static_cast<Py_UCS1*>(data));
  } else if (widest < 0x10000) {
    fill(static_cast<Py_UCS2*>(data));
  } else {
    fill(static_cast<Py_UCS4*>(data));
  }
  return out;
}

}  // namespace

// One pass checks the text and finds its length in characters and its widest
// character, then the str is made at its final size and filled: CPython's own
// decoder grows and widens its buffer as it goes. Invalid UTF-8 goes to that
// decoder, so its error stays the same.
Ref str_of(std::string_view text) {
  const std::size_t size = text.size();
  // The decoder hands out its cached empty and one-character strings.
  std::size_t chars = 0;
  char32_t widest = 0;
  if (size <= 1 || !measure(text, chars, widest)) {
    return Ref::steal(PyUnicode_DecodeUTF8(text.data(), checked_cast<Py_ssize_t>(size), "strict"));
  }
  return str_of_measured(std::span<const std::string_view>(&text, 1), chars, widest);
}

Ref str_of_pieces(std::span<const std::string_view> pieces) {
  std::size_t chars = 0;
  std::size_t size = 0;
  char32_t widest = 0;
  bool valid = true;
  for (const std::string_view piece : pieces) {
    size += piece.size();
    valid = valid && measure(piece, chars, widest);
  }
  if (size <= 1 || !valid) {
    std::string whole;
    whole.reserve(size);
    for (const std::string_view piece : pieces) whole.append(piece);
    return str_of(whole);
  }
  return str_of_measured(pieces, chars, widest);
}

Ref int_of(std::uint64_t n) { return Ref::steal(PyLong_FromUnsignedLongLong(n)); }

Ref int_of_signed(std::int64_t n) { return Ref::steal(PyLong_FromLongLong(n)); }

Ref bool_of(bool b) { return Ref::borrow(b ? Py_True : Py_False); }

Ref none() { return Ref::borrow(Py_None); }

Ref opt_str_of(const std::optional<std::string>& text) { return text ? str_of(*text) : none(); }

Ref string_list_of(const std::vector<std::string>& items) {
  return list_of(items, [](const std::string& s) { return str_of(s); });
}

}  // namespace velto::py
