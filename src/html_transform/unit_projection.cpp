/*
 * Narrows code units to one byte each, sixteen per step where SSE2 is available and singly for the
 * rest. Both overloads gather surrogate hits over the whole vector loop and test them once after
 * it; project_tail then applies the same rule to what is left, fewer than sixteen units, or to all
 * of them without SSE2. The two paths must agree unit for unit, since position and count alone
 * decide which one handles a unit.
 */
#include "html_transform/unit_projection.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velto::html_transform {
namespace {

template <class Unit>
bool project_tail(const Unit* units, std::size_t count, char* out) {
  bool surrogate = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t u = units[i];
    // Clearing the low 11 bits maps 0xD800 to 0xDFFF onto 0xD800: 0xDC00 matches, while a 32-bit
    // 0x1D800 keeps its bit 16 and does not.
    surrogate |= (u & ~std::uint32_t{0x7FF}) == 0xD800;
    out[i] = u < 0x80 ? static_cast<char>(u) : static_cast<char>(0x80);
  }
  return !surrogate;
}

}  // namespace

bool project_units(const std::uint16_t* units, std::size_t count, char* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i replacement = _mm_set1_epi16(0x80);
  const __m128i surrogate_bits = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
  __m128i seen = _mm_setzero_si128();
  auto narrow = [&](__m128i v) {
    seen = _mm_or_si128(seen, _mm_cmpeq_epi16(_mm_and_si128(v, surrogate_bits), surrogate));
    // 0x41 has no bit under the mask, so its lane is kept; 0xE9 leaves 0x80, so its lane takes the
    // replacement.
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(ascii, v), _mm_andnot_si128(ascii, replacement));
  };
  for (; i + 16 <= count; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
    // Each lane is at most 0x80 here, so the saturating pack changes no value.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(narrow(a), narrow(b)));
  }
  if (_mm_movemask_epi8(seen) != 0) return false;
#endif
  return project_tail(units + i, count - i, out + i);
}

bool project_units(const std::uint32_t* units, std::size_t count, char* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi32(static_cast<int>(0xFFFFFF80u));
  const __m128i replacement = _mm_set1_epi32(0x80);
  const __m128i surrogate_bits = _mm_set1_epi32(static_cast<int>(0xFFFFF800u));
  const __m128i surrogate = _mm_set1_epi32(0xD800);
  __m128i seen = _mm_setzero_si128();
  auto narrow = [&](__m128i v) {
    seen = _mm_or_si128(seen, _mm_cmpeq_epi32(_mm_and_si128(v, surrogate_bits), surrogate));
    const __m128i ascii = _mm_cmpeq_epi32(_mm_and_si128(v, high), _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(ascii, v), _mm_andnot_si128(ascii, replacement));
  };
  for (; i + 16 <= count; i += 16) {
    // The signed pack to 16 bits also meets nothing above 0x80, and both packs keep unit order.
    const __m128i a = _mm_packs_epi32(narrow(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i))),
                                      narrow(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 4))));
    const __m128i b = _mm_packs_epi32(narrow(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8))),
                                      narrow(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 12))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
  }
  if (_mm_movemask_epi8(seen) != 0) return false;
#endif
  return project_tail(units + i, count - i, out + i);
}

}  // namespace velto::html_transform
