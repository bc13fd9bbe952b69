#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace velto::html_transform {

// Bit masks of the bytes that matter inside and between tags, one bit per
// input byte.
struct DelimiterMasks {
  std::uint64_t lt;     // `<`
  std::uint64_t gt;     // `>`
  std::uint64_t eq;     // `=`
  std::uint64_t dq;     // `"`
  std::uint64_t sq;     // `'`
  std::uint64_t slash;  // `/`
  std::uint64_t space;  // whitespace: space, tab, line feed, form feed, carriage return
};

// Delimiter masks over the whole input, 64 bytes to a word, so that the
// marker scan can read a tag's structure from a few words of bits instead
// of testing its bytes one by one. Masks are built a chunk at a time as the
// scan reaches it, so they stay in cache; any position may be asked for, but
// forward order is the fast one.
class DelimiterIndex {
 public:
  explicit DelimiterIndex(std::string_view text)
      : text_(text),
        total_words_((text.size() + 63) / 64),
        // On the heap: a thread's stack may be small, and short inputs need few words.
        words_(std::make_unique_for_overwrite<DelimiterMasks[]>(std::min(kChunkWords, total_words_) + 1)) {}

  // The `<` bits of word `word` (bytes 64 * word to 64 * word + 63).
  // `word` must lie inside the input.
  std::uint64_t lt_bits(std::size_t word) {
    if (!holds(word)) load(word);
    return words_[word - first_word_].lt;
  }

  std::size_t words() const { return total_words_; }

  // The masks of the 64 bytes from a position (bit 0 is that position);
  // bytes past the end of the input match nothing. Each mask is joined from
  // two words when asked for.
  class Window {
   public:
    Window(const DelimiterMasks& a, const DelimiterMasks& b, unsigned shift) : a_(&a), b_(&b), s_(shift) {}
    std::uint64_t gt() const { return join(a_->gt, b_->gt); }
    std::uint64_t eq() const { return join(a_->eq, b_->eq); }
    std::uint64_t dq() const { return join(a_->dq, b_->dq); }
    std::uint64_t sq() const { return join(a_->sq, b_->sq); }
    std::uint64_t slash() const { return join(a_->slash, b_->slash); }
    std::uint64_t space() const { return join(a_->space, b_->space); }

   private:
    std::uint64_t join(std::uint64_t lo, std::uint64_t hi) const { return (lo >> s_) | ((hi << 1) << (63 - s_)); }
    const DelimiterMasks* a_;  // valid until the index builds another chunk
    const DelimiterMasks* b_;
    unsigned s_;
  };

  // The window at `at`, which must lie inside the input.
  Window window(std::size_t at) {
    const std::size_t word = at >> 6;
    if (!holds(word)) load(word);
    const DelimiterMasks* at_word = &words_[word - first_word_];
    return Window(at_word[0], at_word[1], static_cast<unsigned>(at & 63));
  }

 private:
  static constexpr std::size_t kChunkWords = 256;  // 16 KiB of input

  // Whether the masks of `word` and of the word after it are at hand.
  bool holds(std::size_t word) const { return word - first_word_ < held_; }

  // Builds the masks of the chunk that starts at `word`, and of one word
  // more so that windows may reach across the chunk's last word.
  void load(std::size_t word);

  std::string_view text_;
  std::size_t total_words_;
  std::size_t first_word_ = 0;
  std::size_t held_ = 0;                     // words from first_word_ that windows may start in
  std::unique_ptr<DelimiterMasks[]> words_;  // room for min(kChunkWords, total_words_) + 1
};

}  // namespace velto::html_transform
