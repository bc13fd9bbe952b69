// Token texts: views that keep their storage alive, and copies that own theirs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "template_parser/parser/build_template.h"

namespace velto::template_parser {
namespace {

// Every token of a tree, in no particular order.
void collect_tokens(const Template& t, std::vector<Token>& out) {
  for (const auto& element : t.elements) {
    if (const Text* text = element.text()) out.push_back(text->token);
    if (const Expr* expr = element.expr()) {
      out.push_back(expr->token);
      out.push_back(expr->value);
      for (const Token& v : expr->used_variables) out.push_back(v);
    }
    if (const Node* node = element.node()) {
      const HtmlStartTag& tag = node->start_tag();
      out.push_back(tag.token);
      out.push_back(tag.name);
      for (const HtmlAttr& a : tag.attrs) {
        out.push_back(a.token);
        out.push_back(a.key);
        if (a.inner_value) out.push_back(*a.inner_value);
        for (const Token& v : a.used_variables) out.push_back(v);
      }
      if (const auto* wb = std::get_if<NodeWithBody>(&node->v)) {
        out.push_back(wb->end_tag.name);
        collect_tokens(wb->body, out);
      }
    }
  }
  for (const Comment& c : t.comments) out.push_back(c.value);
}

TEST(TokenText, TokensOutliveTheirTreeAndTheCallersText) {
  // Texts nested in attribute values and fill bindings are narrowed views too.
  const char* const sources[] = {
      "<div class=\"a {{ x }}\">{{ y.z }} caf\xC3\xA9 {# note #}</div>",
      "<c-card><c-fill name=\"body\" data=\"{ item, rest as r }\">{{ item }}{{ r }}</c-fill></c-card>",
      "<ul><c-for each=\"row in rows\"><li title=\"<b>{{ row }}</b>\">{{ row.name }}</li></c-for></ul>",
  };
  for (const char* source : sources) {
    std::vector<Token> tokens;
    {
      std::string text = source;
      auto parsed = parse_template(text, lang::Lang::Python, nullptr);
      ASSERT_TRUE(parsed.ok()) << source;
      collect_tokens(parsed.value(), tokens);
      text.assign(text.size(), '#');  // the caller's buffer is reused
    }
    ASSERT_FALSE(tokens.empty());
    // Each token still reads the source bytes its offsets name.
    const std::string_view whole = source;
    for (const Token& t : tokens) {
      ASSERT_LE(t.end_index, whole.size()) << t.content;
      EXPECT_EQ(t.content, whole.substr(t.start_index, t.end_index - t.start_index)) << source;
    }
  }
}

// A copy of the text is asked for by name, never made on the quiet.
static_assert(!std::is_convertible_v<TokenText, std::string>);
static_assert(std::is_constructible_v<std::string, TokenText>);

TEST(TokenText, CopiesAndNarrowingsShareOrOwnAsTheyShould) {
  std::optional<TokenText> whole = TokenText(std::string("hello world"));
  TokenText copy = *whole;
  TokenText word = whole->sub(6);
  TokenText clamped = whole->sub(99);
  TokenText outside = whole->view_of(std::string_view("elsewhere"));
  std::string buffer = "temporary";
  TokenText owned = std::string_view(buffer);
  buffer.assign(buffer.size(), '-');
  whole.reset();
  EXPECT_EQ(copy, "hello world");
  EXPECT_EQ(word, "world");
  EXPECT_TRUE(clamped.empty());
  EXPECT_EQ(outside, "elsewhere");
  EXPECT_EQ(owned, "temporary");
  std::string appended = "x";
  appended.append(word.view()).push_back('!');
  EXPECT_EQ(appended, "xworld!");
  EXPECT_EQ(std::string(word.substr(1, 3)), "orl");

  TokenText moved = std::move(copy);
  EXPECT_EQ(moved, "hello world");
  EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from text reads as empty
  moved = moved;              // self-assignment keeps the text
  EXPECT_EQ(moved, "hello world");
  EXPECT_EQ(TokenText(), "");
}

}  // namespace
}  // namespace velto::template_parser
