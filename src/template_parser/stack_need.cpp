#include "template_parser/stack_need.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "template_parser/ast.h"

namespace velto::template_parser {

namespace {

constexpr std::size_t KiB(std::size_t n) { return n << 10; }

// The parse: what any text takes, each element level (a tree is copied and
// freed by recursion), each bracket level (an expression's whole chain of
// precedence levels; an f-string's field takes more) and each other
// expression level. The tree builder keeps its own stack, so expressions
// are parsed at the same depth however deep their elements lie: a parse
// takes the larger of its elements' and its expressions' part. No accepted
// expression takes more than kMostExpression (the deepest of each kind and
// their mixes take at most about 350 KiB, 2.4 MiB under a sanitizer).
// A compile and a format walk take theirs per level of the tree; a format
// call has frames of its own above its walks.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kParseBase = KiB(256);
constexpr std::size_t kParsePerElement = KiB(2);
constexpr std::size_t kPerBracket = KiB(36);
constexpr std::size_t kPerLevel = KiB(4);
constexpr std::size_t kMostExpression = KiB(3 << 10);
constexpr std::size_t kCompileBase = KiB(512);
constexpr std::size_t kCompilePerLevel = KiB(12);
constexpr std::size_t kFormatBase = KiB(384);
constexpr std::size_t kFormatPerLevel = KiB(36);
constexpr std::size_t kFormatEntry = KiB(192);
#else
constexpr std::size_t kParseBase = KiB(32);
constexpr std::size_t kParsePerElement = 256;
constexpr std::size_t kPerBracket = KiB(3);
constexpr std::size_t kPerLevel = 320;
constexpr std::size_t kMostExpression = KiB(640);
constexpr std::size_t kCompileBase = KiB(48);
constexpr std::size_t kCompilePerLevel = KiB(1);
constexpr std::size_t kFormatBase = KiB(32);
constexpr std::size_t kFormatPerLevel = KiB(3);
constexpr std::size_t kFormatEntry = KiB(16);
#endif

// No accepted text nests deeper: element levels in a template and in the
// two templates that quoted attribute values can nest inside it (one
// quoted each way); brackets in an expression (200) and f-strings nested in
// it (149), and the braces the grammar reads (256) before the expression's
// parse; other levels, which the expression parser and its tree count
// (1,000 at most).
constexpr std::size_t kMostElements = 3 * kMaxNodeDepth;
constexpr std::size_t kMostBrackets = 400;
constexpr std::size_t kMostLevels = 1000;

enum Byte : std::uint8_t { kOther, kElement, kBracket, kOperator, kWord };

constexpr std::array<std::uint8_t, 256> byte_kinds() {
  std::array<std::uint8_t, 256> kinds{};
  for (const char c : std::string_view("([{")) kinds[static_cast<unsigned char>(c)] = kBracket;
  for (const char c : std::string_view("+-*/%@&|^~>=!.:")) kinds[static_cast<unsigned char>(c)] = kOperator;
  kinds['<'] = kElement;  // an operator as well
  for (int c = 'a'; c <= 'z'; ++c) kinds[c] = kWord;
  for (int c = 'A'; c <= 'Z'; ++c) kinds[c] = kWord;
  for (int c = '0'; c <= '9'; ++c) kinds[c] = kWord;
  kinds['_'] = kWord;
  return kinds;
}
constexpr std::array<std::uint8_t, 256> kByteKinds = byte_kinds();

// Keywords that open a level without an operator byte (a lambda has its colon).
bool opens_level(std::string_view word) { return word == "not" || word == "if" || word == "await"; }

}  // namespace

TextNesting text_nesting(std::string_view text) noexcept {
  TextNesting n;
  std::size_t word_start = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t kind = kByteKinds[static_cast<unsigned char>(text[i])];
    if (kind == kWord) {
      if (!in_word) word_start = i;
      in_word = true;
      continue;
    }
    if (in_word && opens_level(text.substr(word_start, i - word_start))) ++n.levels;
    in_word = false;
    if (kind == kElement) {
      ++n.elements;
      ++n.levels;
    } else if (kind == kBracket) {
      ++n.brackets;
    } else if (kind == kOperator) {
      ++n.levels;
    }
  }
  if (in_word && opens_level(text.substr(word_start))) ++n.levels;
  n.elements = std::min(n.elements, kMostElements);
  n.brackets = std::min(n.brackets, kMostBrackets);
  n.levels = std::min(n.levels, kMostLevels);
  return n;
}

std::size_t parse_stack(const TextNesting& nesting) noexcept {
  const std::size_t expression = std::min(nesting.brackets * kPerBracket + nesting.levels * kPerLevel, kMostExpression);
  return kParseBase + std::max(nesting.elements * kParsePerElement, expression);
}

std::size_t compile_stack(std::size_t depth) noexcept { return kCompileBase + depth * kCompilePerLevel; }

std::size_t format_walk_stack(std::size_t depth, const TextNesting& nesting) noexcept {
  return parse_stack(nesting) + kFormatBase + depth * kFormatPerLevel;
}

std::size_t format_stack(std::size_t depth, const TextNesting& nesting) noexcept {
  return format_walk_stack(depth, nesting) + kFormatEntry;
}

}  // namespace velto::template_parser
