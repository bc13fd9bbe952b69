// Generated inputs: whatever the text, the parse keeps its promises.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fluent/parser.h"
#include "outline_check.h"

namespace velto::fluent {
namespace {

// Walks a parsed pattern down to its leaves and checks the ranges and the rules of the tree on the
// way. pattern, expression, inline_expression and call recurse into one another as the tree nests,
// and span checks the single leaf. It holds just a view, so the text has to outlive it.
struct LeafChecker {
  std::string_view source;
  std::size_t leaves = 0;

  void span(const SourceSpanText& s) {
    ++leaves;
    // These two checks guard the substr below, which throws when its start lies past the end of
    // the source. A failed ASSERT leaves span alone and the walk goes on, so the test looks for
    // failures after each entry.
    ASSERT_LE(s.start(), s.end());
    ASSERT_LE(s.end(), source.size());
    EXPECT_EQ(s.text(), source.substr(s.start(), s.end() - s.start()));
  }
  void pattern(const Pattern& p) {
    // A value with no elements must be represented as a missing pattern, not as an empty one.
    EXPECT_FALSE(p.elements.empty());
    for (const PatternElement& e : p.elements) {
      if (const auto* t = std::get_if<TextElement>(&e)) {
        span(t->value);
      } else {
        expression(*std::get<Placeable>(e).expression);
      }
    }
  }
  void call(const CallArguments& a) {
    for (const InlineExpression& e : a.positional) inline_expression(e);
    for (const NamedArgument& n : a.named) {
      span(n.name.name);
      inline_expression(n.value);
    }
  }
  void inline_expression(const InlineExpression& e) {
    // The visitor sorts the kinds of node by what they hold: literals have a value, a placeable
    // has an inner expression, and the rest have an id. The branches must be if constexpr, because
    // members such as attribute and arguments exist in some of the types only and the others would
    // not compile.
    std::visit(
        [&](const auto& node) {
          using T = std::decay_t<decltype(node)>;
          if constexpr (std::is_same_v<T, StringLiteral> || std::is_same_v<T, NumberLiteral>) {
            span(node.value);
          } else if constexpr (std::is_same_v<T, Placeable>) {
            expression(*node.expression);
          } else {
            span(node.id.name);
            if constexpr (std::is_same_v<T, FunctionReference>) call(node.arguments);
            if constexpr (std::is_same_v<T, MessageReference> || std::is_same_v<T, TermReference>) {
              if (node.attribute) span(node.attribute->name);
            }
            if constexpr (std::is_same_v<T, TermReference>) {
              // The arguments of a term are optional, so { -t } skips this, while a function
              // reference has its arguments in every case.
              if (node.arguments) call(*node.arguments);
            }
          }
        },
        e.value);
  }
  void expression(const Expression& e) {
    if (const auto* s = std::get_if<SelectExpression>(&e.value)) {
      inline_expression(s->selector);
      int defaults = 0;
      for (const Variant& v : s->variants) {
        // The flag adds 0 or 1, so the sum is the number of default variants.
        defaults += v.is_default;
        pattern(v.value);
      }
      EXPECT_EQ(defaults, 1);
    } else {
      inline_expression(std::get<InlineExpression>(e.value));
    }
  }
};

// Builds 20000 texts, parses each and checks what must hold for any input: leaves match their
// source bytes, Junk and errors go in pairs, and the outline agrees with the whole parse.
TEST(ParseFtlSourceInvariants, GeneratedTextsKeepRangesAndRecovery) {
  // Pieces weighted towards the syntax's own characters.
  const char* pieces[] = {"a",
                          "b",
                          "Z",
                          "-",
                          "$",
                          "#",
                          " ",
                          "  ",
                          "\n",
                          "\r\n",
                          "\r",
                          "{",
                          "}",
                          "[",
                          "]",
                          "*",
                          ".",
                          "=",
                          "\"",
                          "\\",
                          "u",
                          "(",
                          ")",
                          ":",
                          ",",
                          "->",
                          "1",
                          "0.5",
                          "\t",
                          "\xC3\xA9",
                          "\xE2\x80\x8F",
                          "key = ",
                          "\n  .attr = ",
                          "{ $x ->\n",
                          " *[other] ",
                          "NUMBER(",
                          "# c\n"};
  // The seed is fixed, so a failing text comes back on the next run with the same standard
  // library.
  std::mt19937 random(20261216);
  // Both bounds are inclusive, hence the - 1.
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  // Zero is a possible length, which makes the empty text one of the inputs.
  std::uniform_int_distribution<int> length(0, 60);
  std::size_t parsed_definitions = 0;
  // Whole entries, joined and then lightly damaged, reach deeper paths.
  const char* entries[] = {"key = value\n",
                           "# @param {int} $n\nmsg = { $n ->\n    [one] one {-t}\n   *[other] {NUMBER($n, a: 1)}\n}\n",
                           "-t = Term\n    .gender = n\n",
                           "m =\n    multi\n      line {a.b}\n    .title = { \"\\u0041\" }\n",
                           "## group\n\n",
                           "x = { F(1 \"s\" y: z) } {{ $v }}\r\n",
                           "a = {-t(case: \"gen\")} text\n\n  trailing\n"};
  std::uniform_int_distribution<std::size_t> pick_entry(0, std::size(entries) - 1);
  std::uniform_int_distribution<int> entry_count(1, 5);
  std::uniform_int_distribution<int> damage(0, 2);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Even rounds string loose pieces together, which mostly gives broken syntax. Odd rounds start
    // from whole entries and insert at most two pieces.
    if (round % 2 == 0) {
      for (int i = length(random); i > 0; --i) text += pieces[pick(random)];
    } else {
      for (int i = entry_count(random); i > 0; --i) text += entries[pick_entry(random)];
      for (int i = damage(random); i > 0; --i) {
        // The upper bound is the size itself, so a piece may also go in after the last byte.
        std::uniform_int_distribution<std::size_t> at(0, text.size());
        std::size_t p = at(random);
        while (p < text.size() && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80) ++p;
        // By now p has moved past UTF-8 continuation bytes, those from 0x80 to 0xBF, so the
        // insertion doesn't split a character in two.
        text.insert(p, pieces[pick(random)]);
      }
    }
    const ParseResult result = parse_ftl_source(new_shared_source(text));
    // The outline of the same text, and each entry parsed again alone.
    ASSERT_EQ(testing::outline_mismatch(text), "") << text;

    LeafChecker check{text};
    std::size_t junk = 0;
    // End of the last Junk seen. The next one must not start before it, so Junk ranges are in
    // order and don't overlap.
    std::uint64_t covered_to = 0;
    for (const Entry& entry : result.resource.body) {
      if (const auto* j = std::get_if<Junk>(&entry)) {
        // The nth Junk entry belongs to the nth error. The ASSERT keeps the index valid when there
        // are more Junk entries than errors.
        ASSERT_LT(junk, result.errors.size()) << text;
        const FtlSyntaxError& error = result.errors[junk];
        EXPECT_EQ(error.entry_range.start, j->content.start()) << text;
        EXPECT_EQ(error.entry_range.end, j->content.end()) << text;
        // Only the lower bound holds for the error's own range, as an error at the end of the text
        // points one byte past its entry.
        EXPECT_LE(j->content.start(), error.range.start) << text;
        EXPECT_GE(j->content.start(), covered_to) << text;
        EXPECT_LT(j->content.start(), j->content.end()) << text;
        covered_to = j->content.end();
        check.span(j->content);
        ++junk;
      } else if (const auto* m = std::get_if<Message>(&entry)) {
        ++parsed_definitions;
        check.span(m->id.name);
        // A message needs a value or at least one attribute, while a term, below, must have a
        // value.
        EXPECT_TRUE(m->value || !m->attributes.empty()) << text;
        if (m->value) check.pattern(*m->value);
        for (const Attribute& a : m->attributes) check.pattern(a.value);
        if (m->comment) {
          for (const SourceSpanText& line : m->comment->content) check.span(line);
        }
      } else if (const auto* t = std::get_if<Term>(&entry)) {
        ++parsed_definitions;
        check.span(t->id.name);
        check.pattern(t->value);
        for (const Attribute& a : t->attributes) check.pattern(a.value);
      }
      // Stops at the first bad text, because the remaining rounds could repeat the same failure
      // thousands of times.
      if (::testing::Test::HasFailure()) return;
    }
    // The loop has checked that each Junk has an error, and this that no error is left without its
    // Junk.
    EXPECT_EQ(junk, result.errors.size()) << text;
  }
  // The generator must keep reaching the successful paths too.
  EXPECT_GT(parsed_definitions, 20000u);
}

}  // namespace
}  // namespace velto::fluent
