#include "crypto/sha256_blocks.h"

namespace velto::crypto {

namespace {

#if defined(__GNUC__) || defined(__clang__)
#define VELTO_SHA_INLINE inline __attribute__((always_inline))
#else
#define VELTO_SHA_INLINE inline
#endif

VELTO_SHA_INLINE std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

VELTO_SHA_INLINE std::uint32_t load_be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// One round, written for the variables in the roles they have in it: the
// eight are renamed from round to round instead of being shifted along,
// and only d and h get new values. `bc` holds b ^ c and leaves a ^ b for the
// next round, where it is that round's b ^ c: Maj(a, b, c) = b ^ ((a ^ b) &
// (b ^ c)).
#define VELTO_SHA_ROUND(a, b, c, d, e, f, g, h, t, word)                                               \
  do {                                                                                                 \
    const std::uint32_t t1 =                                                                           \
        h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (((f ^ g) & e) ^ g) + kSha256Round[t] + (word); \
    const std::uint32_t ab = a ^ b;                                                                    \
    d += t1;                                                                                           \
    h = t1 + (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + (b ^ (ab & bc));                               \
    bc = ab;                                                                                           \
  } while (false)

// W[t]: the block's own words for t < 16, then from the last sixteen, kept
// in a ring where W[t] takes the place of W[t - 16].
#define VELTO_SHA_LOADED(t) (w[t] = load_be32(data + 4 * (t)))
#define VELTO_SHA_SCHEDULED(t)                                                                                         \
  (w[(t)&15] += (rotr(w[((t)-15) & 15], 7) ^ rotr(w[((t)-15) & 15], 18) ^ (w[((t)-15) & 15] >> 3)) + w[((t)-7) & 15] + \
                (rotr(w[((t)-2) & 15], 17) ^ rotr(w[((t)-2) & 15], 19) ^ (w[((t)-2) & 15] >> 10)))

#define VELTO_SHA_EIGHT(t, word)                               \
  VELTO_SHA_ROUND(a, b, c, d, e, f, g, h, t, word(t));         \
  VELTO_SHA_ROUND(h, a, b, c, d, e, f, g, t + 1, word(t + 1)); \
  VELTO_SHA_ROUND(g, h, a, b, c, d, e, f, t + 2, word(t + 2)); \
  VELTO_SHA_ROUND(f, g, h, a, b, c, d, e, t + 3, word(t + 3)); \
  VELTO_SHA_ROUND(e, f, g, h, a, b, c, d, t + 4, word(t + 4)); \
  VELTO_SHA_ROUND(d, e, f, g, h, a, b, c, t + 5, word(t + 5)); \
  VELTO_SHA_ROUND(c, d, e, f, g, h, a, b, t + 6, word(t + 6)); \
  VELTO_SHA_ROUND(b, c, d, e, f, g, h, a, t + 7, word(t + 7))

// The rounds unrolled whole: with the renaming above no value moves between
// registers, which the loop form of the definition costs in every round.
VELTO_SHA_INLINE void blocks_unrolled(Sha256State& state, const unsigned char* data, std::size_t blocks) noexcept {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (; blocks > 0; --blocks, data += 64) {
    std::uint32_t w[16];
    std::uint32_t bc = b ^ c;
    VELTO_SHA_EIGHT(0, VELTO_SHA_LOADED);
    VELTO_SHA_EIGHT(8, VELTO_SHA_LOADED);
    VELTO_SHA_EIGHT(16, VELTO_SHA_SCHEDULED);
    VELTO_SHA_EIGHT(24, VELTO_SHA_SCHEDULED);
    VELTO_SHA_EIGHT(32, VELTO_SHA_SCHEDULED);
    VELTO_SHA_EIGHT(40, VELTO_SHA_SCHEDULED);
    VELTO_SHA_EIGHT(48, VELTO_SHA_SCHEDULED);
    VELTO_SHA_EIGHT(56, VELTO_SHA_SCHEDULED);
    a = state[0] += a;
    b = state[1] += b;
    c = state[2] += c;
    d = state[3] += d;
    e = state[4] += e;
    f = state[5] += f;
    g = state[6] += g;
    h = state[7] += h;
  }
}

#undef VELTO_SHA_EIGHT
#undef VELTO_SHA_SCHEDULED
#undef VELTO_SHA_LOADED
#undef VELTO_SHA_ROUND

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same code where the processor has BMI2: its rotate (rorx) leaves its
// source in place, which saves a copy before nearly every rotation.
__attribute__((target("bmi2"))) void blocks_bmi2(Sha256State& state, const unsigned char* data,
                                                 std::size_t blocks) noexcept {
  blocks_unrolled(state, data, blocks);
}
#endif

}  // namespace

void sha256_blocks_portable(Sha256State& state, const unsigned char* data, std::size_t blocks) noexcept {
  blocks_unrolled(state, data, blocks);
}

Sha256BlocksFn sha256_blocks_without_sha_instructions() noexcept {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  if (__builtin_cpu_supports("bmi2")) return &blocks_bmi2;
#endif
  return &sha256_blocks_portable;
}

}  // namespace velto::crypto
