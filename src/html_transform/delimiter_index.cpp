/*
 * Classifies input bytes 64 at a time into one bit mask per delimiter, where bit k stands for byte
 * k of the word. DelimiterIndex::load moves a window of such words to a given position and
 * overwrites the masks held before. Full words go through a fill routine picked once for the CPU,
 * and the tail goes through a padded copy. The portable, SSE2 and AVX2 bodies must set the same
 * bits, since one load can mix them.
 */
#include "html_transform/delimiter_index.h"

#include <algorithm>
#include <cstring>

#include "text/byte_scan.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELTO_DELIMITERS_X86 1
#endif

namespace velto::html_transform {
namespace {

// Unused in x86-64 builds, where SSE2 is always present and takes its place.
[[maybe_unused]] DelimiterMasks masks_of_64_portable(const char* p) {
  DelimiterMasks m{0, 0, 0, 0, 0, 0, 0};
  for (unsigned k = 0; k < 64; ++k) {
    const auto c = static_cast<unsigned char>(p[k]);
    const std::uint64_t bit = std::uint64_t{1} << k;
    if (c == '<') m.lt |= bit;
    if (c == '>') m.gt |= bit;
    if (c == '=') m.eq |= bit;
    if (c == '"') m.dq |= bit;
    if (c == '\'') m.sq |= bit;
    if (c == '/') m.slash |= bit;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') m.space |= bit;
  }
  return m;
}

#if defined(VELTO_DELIMITERS_X86)
DelimiterMasks masks_of_64_sse2(const char* p) {
  DelimiterMasks m{0, 0, 0, 0, 0, 0, 0};
  for (unsigned k = 0; k < 4; ++k) {
    const byte_scan::Bytes16 bytes(p + 16 * k);
    // Moves the 16 bits of block k to their place in the word: a hit at byte 3 of block 2 becomes
    // bit 35.
    const auto at = [k](unsigned bits) { return static_cast<std::uint64_t>(bits) << (16 * k); };
    m.lt |= at(bytes.equal('<'));
    m.gt |= at(bytes.equal('>'));
    m.eq |= at(bytes.equal('='));
    m.dq |= at(bytes.equal('"'));
    m.sq |= at(bytes.equal('\''));
    m.slash |= at(bytes.equal('/'));
    // Tab to carriage return are 9 to 13; vertical tab (11) is no space.
    m.space |= at(bytes.equal(' ') | (bytes.in_range(9, 13) & ~bytes.equal(11)));
  }
  return m;
}

__attribute__((target("avx2"))) std::uint64_t bits32(__m256i m, unsigned k) {
  // The movemask result is a signed int; going through uint32 first keeps a hit in byte 31 from
  // sign-extending into the upper half.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(m))) << (32 * k);
}

__attribute__((target("avx2"))) DelimiterMasks masks_of_64_avx2(const char* p) {
  DelimiterMasks m{0, 0, 0, 0, 0, 0, 0};
  for (unsigned k = 0; k < 2; ++k) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
    m.lt |= bits32(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('<')), k);
    m.gt |= bits32(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('>')), k);
    m.eq |= bits32(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('=')), k);
    m.dq |= bits32(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('"')), k);
    m.sq |= bits32(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\'')), k);
    m.slash |= bits32(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('/')), k);
    const __m256i four = _mm256_set1_epi8(4);
    // Unsigned range test for 9 to 13: subtracting 9 wraps smaller bytes to large values, and the
    // maximum with 4 equals 4 only for results 0 to 4. So 13 gives 4 and matches, while 14 gives 5
    // and 8 gives 255, which do not.
    const __m256i controls = _mm256_cmpeq_epi8(_mm256_max_epu8(_mm256_sub_epi8(v, _mm256_set1_epi8(9)), four), four);
    const __m256i space = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')),
                                          _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(11)), controls));
    m.space |= bits32(space, k);
  }
  return m;
}

// The AVX2 body is compiled apart and chosen once, on the running CPU.
__attribute__((target("avx2"))) void fill_avx2(const char* p, std::size_t words, DelimiterMasks* out) {
  for (std::size_t i = 0; i < words; ++i) out[i] = masks_of_64_avx2(p + 64 * i);
}
#endif

void fill_default(const char* p, std::size_t words, DelimiterMasks* out) {
  for (std::size_t i = 0; i < words; ++i) {
#if defined(VELTO_DELIMITERS_X86)
    out[i] = masks_of_64_sse2(p + 64 * i);
#else
    out[i] = masks_of_64_portable(p + 64 * i);
#endif
  }
}

using Fill = void (*)(const char*, std::size_t, DelimiterMasks*);

Fill choose_fill() {
#if defined(VELTO_DELIMITERS_X86)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return &fill_avx2;
#endif
  return &fill_default;
}

}  // namespace

// word must not exceed total_words_ and its first byte must lie within the text or at its end, or
// the unsigned subtractions below wrap around.
void DelimiterIndex::load(std::size_t word) {
  static const Fill fill = choose_fill();
  first_word_ = word;
  held_ = std::min(kChunkWords, total_words_ - word);
  // Whole words straight from the input; a partial last word from a copy
  // padded with bytes that match nothing, and words past the end empty.
  const std::size_t begin = word * 64;
  // One word more than held_ is filled, so words_ needs room for kChunkWords + 1 entries.
  const std::size_t wanted = held_ + 1;
  // Counts only words with all 64 bytes in the text, because the fill routines read whole words.
  // With 100 bytes left this is at most 1, and the other 36 bytes take the padded path.
  const std::size_t whole = std::min(wanted, (text_.size() - begin) / 64);
  fill(text_.data() + begin, whole, words_.get());
  for (std::size_t i = whole; i < wanted; ++i) {
    const std::size_t from = begin + i * 64;
    char padded[64];
    std::memset(padded, 'a', sizeof padded);
    // For a word starting at or past the end nothing is copied, so the padding alone yields empty
    // masks.
    if (from < text_.size()) std::memcpy(padded, text_.data() + from, text_.size() - from);
    fill_default(padded, 1, words_.get() + i);
  }
}

}  // namespace velto::html_transform
