// The compact records of the template tree: their sizes (a large page holds
// hundreds of thousands of them), the optional and list types that keep
// them small, the 32-bit positions that the grammar's size limit makes
// safe, and the larger positions a token made from Python keeps aside.
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "template_parser/ast.h"
#include "template_parser/grammar/run_grammar.h"

namespace velto::template_parser {
namespace {

// Where a regression would show in the memory of every parse.
static_assert(sizeof(TokenLineCol) == 8);
static_assert(sizeof(Token) <= 32);
static_assert(sizeof(OptionalToken) == sizeof(Token));
static_assert(sizeof(OptionalChar) == 4);
static_assert(sizeof(CompactList<Comment>) == 8 && sizeof(CompactList<Token>) == 8);
static_assert(sizeof(Comment) <= 64);
static_assert(sizeof(HtmlAttr) <= 160);
static_assert(sizeof(Expr) <= 80);
static_assert(sizeof(Node) <= 312);
static_assert(sizeof(TemplateElement) <= 40);

Token tok(std::string text, std::uint32_t start, TokenLineCol lc = {1, 1}) {
  return Token{std::move(text), start, start + 1, lc};
}

TEST(TreeLayout, OptionalTokenTellsAbsenceFromAnEmptyToken) {
  const OptionalToken none;
  const OptionalToken empty = Token{};
  const OptionalToken full = tok("a", 3);
  EXPECT_FALSE(none.has_value());
  EXPECT_TRUE(empty.has_value());
  EXPECT_TRUE(full.has_value());
  EXPECT_EQ(empty->content, "");
  EXPECT_FALSE(none == empty);
  EXPECT_FALSE(empty == full);
  EXPECT_TRUE(none == OptionalToken(std::nullopt));
  EXPECT_TRUE(full == OptionalToken(tok("a", 3)));
  EXPECT_EQ(std::optional<Token>(none), std::nullopt);
  EXPECT_EQ(std::optional<Token>(full), std::optional<Token>(tok("a", 3)));
  EXPECT_THROW((void)none.value(), std::bad_optional_access);

  // Copies and moves keep presence on both sides, as std::optional does.
  for (const OptionalToken* from : {&none, &empty, &full}) {
    OptionalToken copy = *from;
    EXPECT_TRUE(copy == *from);
    OptionalToken moved = std::move(copy);
    EXPECT_TRUE(moved == *from);
    EXPECT_EQ(copy.has_value(), from->has_value());
    OptionalToken assigned = tok("b", 9);
    assigned = std::move(moved);
    EXPECT_TRUE(assigned == *from);
    assigned = std::nullopt;
    EXPECT_FALSE(assigned.has_value());
  }
}

TEST(TreeLayout, OptionalCharHoldsEveryCodePoint) {
  const OptionalChar none;
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(std::optional<char32_t>(none), std::nullopt);
  for (char32_t c : {U'\0', U'"', U'\'', U'\U0010FFFF'}) {
    const OptionalChar q = c;
    EXPECT_TRUE(q.has_value());
    EXPECT_EQ(*q, c);
    EXPECT_EQ(std::optional<char32_t>(q), std::optional<char32_t>(c));
    EXPECT_FALSE(q == none);
  }
}

TEST(TreeLayout, CompactListCopiesDeepAndComparesByItems) {
  const CompactList<Token> empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.begin(), empty.end());
  EXPECT_TRUE(empty == CompactList<Token>(std::vector<Token>{}));

  std::vector<Token> items = {tok("a", 0), tok("b", 2), tok("c", 4)};
  const CompactList<Token> list = items;
  CompactList<Token> copy = list;
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_NE(copy.begin(), list.begin());
  EXPECT_TRUE(copy == list);
  EXPECT_EQ(copy.to_vector(), items);
  EXPECT_EQ(copy.at(2).content, "c");
  EXPECT_THROW((void)copy.at(3), std::out_of_range);
  CompactList<Token> moved = std::move(copy);
  EXPECT_TRUE(copy.empty());
  EXPECT_TRUE(moved == list);
  moved = CompactList<Token>{tok("a", 0)};
  EXPECT_FALSE(moved == list);
}

TEST(TreeLayout, TokenLineColConvertsWithoutWrapping) {
  EXPECT_EQ(TokenLineCol(LineCol{3, 9}), (TokenLineCol{3, 9}));
  EXPECT_EQ(TokenLineCol(3, 9).wide(), (LineCol{3, 9}));
  const TokenLineCol top = LineCol{kMaxTokenPosition, kMaxTokenPosition};
  EXPECT_EQ(top.wide(), (LineCol{kMaxTokenPosition, kMaxTokenPosition}));
  // Beyond 32 bits (no parse makes such a position) it stays at the bound.
  const TokenLineCol over = LineCol{kMaxTokenPosition + 2, std::uint64_t{1} << 40};
  EXPECT_EQ(over, (TokenLineCol{0xFFFFFFFFu, 0xFFFFFFFFu}));
}

// A token made with positions past 32 bits (from Python) keeps them beside
// its text: one position at a time past the bound, and all of them.
TEST(TreeLayout, TokenKeepsPositionsPastThirtyTwoBitsWhole) {
  constexpr std::uint64_t kOver = kMaxTokenPosition + 1;
  const std::vector<TokenPositions> cases = {
      {kOver, 7, {1, 1}},
      {3, kOver, {1, 1}},
      {3, 7, {kOver, 1}},
      {3, 7, {1, kOver}},
      {~std::uint64_t{0}, ~std::uint64_t{0}, {~std::uint64_t{0}, ~std::uint64_t{0}}},
  };
  for (const TokenPositions& p : cases) {
    const Token t = Token::with_positions("ab", p);
    EXPECT_EQ(t.positions(), p);
    EXPECT_EQ(t.content, "ab");
    EXPECT_EQ(Token(t).positions(), p);
    // A new text keeps the positions; the first token keeps its text.
    const Token renamed = t.with_content("cd");
    EXPECT_EQ(renamed.positions(), p);
    EXPECT_EQ(renamed.content, "cd");
    EXPECT_EQ(t.content, "ab");
    EXPECT_FALSE(renamed == t);
  }
  // Positions that fit stay in the token's own fields.
  const Token small = Token::with_positions("ab", {3, 7, {2, 5}});
  EXPECT_EQ(small.start_index, 3u);
  EXPECT_EQ(small.content.wide_positions(), nullptr);
  // The bound itself fits; a text that carries another token's positions
  // past it does not lend them to a token at the bound.
  const TokenPositions at_bound{kMaxTokenPosition, kMaxTokenPosition, {kMaxTokenPosition, kMaxTokenPosition}};
  EXPECT_EQ(Token::with_positions("ab", at_bound).positions(), at_bound);
  const Token wide = Token::with_positions("ab", {kOver, kOver, {1, 1}});
  EXPECT_EQ(Token::with_positions(wide.content, at_bound).positions(), at_bound);
  EXPECT_EQ(wide.with_content("x").with_content(wide.content).positions(), wide.positions());
}

// Zero pages that are never written: reading them takes no memory.
class Untouched {
 public:
  explicit Untouched(std::size_t size) : size_(size) {
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    data_ = p == MAP_FAILED ? nullptr : static_cast<const char*>(p);
  }
  ~Untouched() {
    if (data_) munmap(const_cast<char*>(data_), size_);
  }
  Untouched(const Untouched&) = delete;
  Untouched& operator=(const Untouched&) = delete;
  const char* data() const { return data_; }

 private:
  std::size_t size_;
  const char* data_;
};

TEST(TreeLayout, ATextOf4GiBOrMoreIsRefusedBeforeAnyToken) {
  // Offsets of a parse must fit in 32 bits: the grammar refuses the text
  // with an error value before it hands the parser any element to make
  // tokens of.
  constexpr std::size_t kLimit = 0xFFFFFFFFu;
  const Untouched pages(kLimit + 16);
  if (!pages.data()) GTEST_SKIP() << "no address space for 4 GiB";
  for (std::size_t size : {kLimit, kLimit + 1, kLimit + 16}) {
    const std::string_view text(pages.data(), size);
    grammar::PairTree pairs;
    std::size_t handed = 0;
    const std::function<void(grammar::PairId)> each = [&](grammar::PairId) { ++handed; };
    const auto failure = grammar::run_template_grammar(text, pairs, each);
    ASSERT_TRUE(failure.has_value()) << size;
    EXPECT_EQ(failure->custom, "the text is too large to parse (4 GiB or more)");
    EXPECT_EQ(handed, 0u);
    EXPECT_FALSE(grammar::run_grammar(grammar::Rule::fill_data_pattern, text).ok()) << size;
  }
}

}  // namespace
}  // namespace velto::template_parser
