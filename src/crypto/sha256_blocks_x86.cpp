#include "crypto/sha256_blocks.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace velto::crypto {

namespace {

#define VELTO_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds: SHA256RNDS2 takes two rounds' words from the low half of its
// third operand, so the high half is moved down for the second pair.
VELTO_SHA_TARGET inline void four_rounds(__m128i& abef, __m128i& cdgh, __m128i words, int group) {
  const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha256Round + 4 * group));
  __m128i wk = _mm_add_epi32(words, k);
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
  wk = _mm_shuffle_epi32(wk, 0x0E);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);
}

VELTO_SHA_TARGET void blocks_sha(Sha256State& state, const unsigned char* data, std::size_t blocks) noexcept {
  // Message words are big-endian: reverse the bytes of each 32-bit lane.
  const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // The instructions keep the working variables as (A, B, E, F) and
  // (C, D, G, H), highest lane first.
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data()));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data() + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abef_in = abef;
    const __m128i cdgh_in = cdgh;
    __m128i w[4];
    for (int i = 0; i < 4; ++i) {
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), swap);
      four_rounds(abef, cdgh, w[i], i);
    }
    // W[t] for t >= 16, four at a time, from the last sixteen words kept in
    // a ring of four vectors.
    for (int group = 4; group < 16; ++group) {
      __m128i& oldest = w[group % 4];
      const __m128i& next = w[(group + 1) % 4];
      const __m128i& before_last = w[(group + 2) % 4];
      const __m128i& last = w[(group + 3) % 4];
      __m128i x = _mm_sha256msg1_epu32(oldest, next);
      x = _mm_add_epi32(x, _mm_alignr_epi8(last, before_last, 4));
      oldest = _mm_sha256msg2_epu32(x, last);
      four_rounds(abef, cdgh, oldest, group);
    }
    abef = _mm_add_epi32(abef, abef_in);
    cdgh = _mm_add_epi32(cdgh, cdgh_in);
  }

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + 4), hgfe);
}

}  // namespace

Sha256BlocksFn sha256_blocks_accelerated() noexcept {
  __builtin_cpu_init();
  const bool has = __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
  return has ? &blocks_sha : nullptr;
}

}  // namespace velto::crypto

#else

namespace velto::crypto {

Sha256BlocksFn sha256_blocks_accelerated() noexcept { return nullptr; }

}  // namespace velto::crypto

#endif
