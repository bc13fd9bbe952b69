#pragma once
// The locale's list patterns applied by us, without the library's list
// formatter: two items take the pair pattern, more items the start pattern,
// a middle pattern for each further item but the last, then the end
// pattern, each nesting the text so far as its first argument. Joining
// UTF-8 texts this way avoids two conversions per item and per call.
//
// Spanish "y" and "o" and Hebrew "ו" in the pair and end patterns change
// form by the item that follows them, as the library changes them.

#include <unicode/listformatter.h>
#include <unicode/locid.h>

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::i18n::value_format {

// The texts a joined list is made of, in order (pattern parts and items,
// as views into the patterns and the items). Lists of up to eight items
// need no allocation.
class TextPieces {
 public:
  void add(std::string_view piece) {
    if (piece.empty()) return;
    if (count_ < kFew) {
      slots_.few[count_++] = piece;
      return;
    }
    if (many_.empty()) many_.assign(slots_.few.begin(), slots_.few.end());
    many_.push_back(piece);
    ++count_;
  }
  std::span<const std::string_view> view() const {
    return many_.empty() ? std::span<const std::string_view>(slots_.few.data(), count_)
                         : std::span<const std::string_view>(many_);
  }
  std::size_t size() const { return count_; }
  void clear() {
    count_ = 0;
    many_.clear();
  }

 private:
  static constexpr std::size_t kFew = 16;
  // Left unset until written: clearing them would cost as much as a join.
  union Slots {
    Slots() {}
    std::array<std::string_view, kFew> few;
  } slots_;
  std::vector<std::string_view> many_;
  std::size_t count_ = 0;
};

class ListJoiner {
 public:
  // The patterns of `style` ("standard", "or-short", ...) for the locale
  // along its fallback chain, kept only when they join a few lists exactly
  // as `library` does; nullptr otherwise.
  static std::unique_ptr<ListJoiner> build(const icu::Locale& locale, const char* style,
                                           const icu::ListFormatter& library);

  // Adds the pieces of the joined items to `out`; false (with `out`
  // unchanged) when the library must join these items.
  bool join(std::span<const std::string_view> items, TextPieces& out) const;
  // The same as one text.
  bool join(std::span<const std::string_view> items, std::string& out) const;

 private:
  // The connector's other form and when it is taken.
  enum class Rule : unsigned char {
    none,
    spanish_e,   // "y" becomes "e" before an i sound
    spanish_u,   // "o" becomes "u" before an o sound
    hebrew_dash  // "ו" takes a hyphen before anything not in Hebrew script
  };
  // "before{0}between{1}after".
  struct Pattern {
    std::string before;
    std::string between;
    std::string after;
    Rule rule = Rule::none;
    std::string other_between;
  };

  ListJoiner() = default;
  // The connector of `pattern` before `next`; nullptr when the library must
  // decide.
  static const std::string* between(const Pattern& pattern, std::string_view next);

  Pattern pair_;
  Pattern start_;
  Pattern middle_;
  Pattern end_;
};

}  // namespace velto::i18n::value_format
