// Sixteen bytes compared at once, for scanners that look for a few byte
// values (header-only). SSE2 where the target has it, a byte loop elsewhere;
// every mask has bit k set for byte k of the sixteen.
#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velto::byte_scan {

class Bytes16 {
 public:
  // Reads p[0..16).
  explicit Bytes16(const char* p) {
#if defined(__SSE2__)
    v_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
#else
    for (int k = 0; k < 16; ++k) b_[k] = static_cast<unsigned char>(p[k]);
#endif
  }

  unsigned equal(char c) const {
#if defined(__SSE2__)
    return mask(_mm_cmpeq_epi8(v_, _mm_set1_epi8(c)));
#else
    return where([c](unsigned char b) { return b == static_cast<unsigned char>(c); });
#endif
  }

  // Bytes from `lo` to `hi`, both included.
  unsigned in_range(unsigned char lo, unsigned char hi) const {
#if defined(__SSE2__)
    const __m128i width = _mm_set1_epi8(static_cast<char>(hi - lo));
    const __m128i shifted = _mm_sub_epi8(v_, _mm_set1_epi8(static_cast<char>(lo)));
    return mask(_mm_cmpeq_epi8(_mm_max_epu8(shifted, width), width));
#else
    return where([lo, hi](unsigned char b) { return b >= lo && b <= hi; });
#endif
  }

  // Bytes up to `hi` (0 included).
  unsigned at_most(unsigned char hi) const {
#if defined(__SSE2__)
    const __m128i top = _mm_set1_epi8(static_cast<char>(hi));
    return mask(_mm_cmpeq_epi8(_mm_max_epu8(v_, top), top));
#else
    return where([hi](unsigned char b) { return b <= hi; });
#endif
  }

  // Bytes from 0x80 up: the bytes of characters beyond ASCII.
  unsigned non_ascii() const {
#if defined(__SSE2__)
    return mask(v_);
#else
    return where([](unsigned char b) { return b >= 0x80; });
#endif
  }

 private:
#if defined(__SSE2__)
  static unsigned mask(__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); }
  __m128i v_;
#else
  template <class Test>
  unsigned where(Test test) const {
    unsigned m = 0;
    for (int k = 0; k < 16; ++k) m |= static_cast<unsigned>(test(b_[k])) << k;
    return m;
  }
  unsigned char b_[16];
#endif
};

// Index of the lowest set bit of a 16-bit mask, or 16 when none is.
inline unsigned first_of(unsigned mask) { return mask != 0 ? static_cast<unsigned>(__builtin_ctz(mask)) : 16u; }

// The first byte `a` or `b` of `text` at or after `from`, or text.size():
// sixteen bytes a step where find_first_of tests each byte against a set.
inline std::size_t find_either(std::string_view text, std::size_t from, char a, char b) {
  const char* p = text.data();
  const std::size_t n = text.size();
  while (from + 16 <= n) {
    const Bytes16 block(p + from);
    const unsigned hits = block.equal(a) | block.equal(b);
    if (hits != 0) return from + first_of(hits);
    from += 16;
  }
  while (from < n && p[from] != a && p[from] != b) ++from;
  return from < n ? from : n;
}

}  // namespace velto::byte_scan
