// The JSON form of a checked parse: exact bytes, the forms the reader takes,
// and the leaves it refuses because they would inject compiled Fluent.
#include <gtest/gtest.h>

#include <string>

#include "i18n/artifact/parsed_catalog_json.h"

namespace velto::i18n {
namespace {

ParsedCatalog parse(std::string_view source) {
  I18nResult<ParsedCatalog> parsed = check_catalog_source("t.ftl", source);
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().message);
  return parsed.ok() ? std::move(parsed.value()) : ParsedCatalog{};
}

std::string written(const ParsedCatalog& catalog) {
  json::Writer w;
  write_parsed_catalog(w, catalog);
  return w.take();
}

// Reads `text` as a whole parsed catalog; the reader's error text, or "".
std::string read_error(std::string_view text, ParsedCatalog* out = nullptr) {
  // `out` is filled only after both the catalog and the end of the document have been accepted, so
  // on an error the caller's catalog stays as it was.
  json::Reader r(text);
  ParsedCatalog catalog;
  if (!read_parsed_catalog(r, catalog) || !r.finish_document()) return r.error().text();
  if (out) *out = std::move(catalog);
  return "";
}

// The offsets count bytes of the source and the end is exclusive. In `hello = Hi { $name }` the
// text runs from byte 8 to 11 and keeps the blank before the brace, while the variable's name runs
// from 14 to 18 because the dollar sign at 13 is not part of it.
TEST(ParsedCatalogJson, WritesTheHelloMemberByteForByte) {
  const ParsedCatalog catalog = parse("hello = Hi { $name }");
  json::Writer w;
  NestingWriter out(w, 0);
  write_message(out, catalog.messages.at("hello"));
  EXPECT_EQ(w.take(),
            R"({"id":{"name":["hello",0,5]},"value":{"elements":[{"type":"TextElement","value":["Hi ",8,11]},)"
            R"({"type":"Placeable","expression":{"type":"VariableReference","id":{"name":["name",14,18]}}}]},)"
            R"("attributes":[],"comment":null})");
}

TEST(ParsedCatalogJson, EveryNodeKindRoundTripsToTheSameBytes) {
  // One source has to reach every kind of node: a two-line comment, escapes in literals, a
  // continued line, an attribute, term references with and without arguments, a call, string and
  // number variant keys, a nested placeable, a message without a value and a term that selects. A
  // new node kind needs an example here, or the round trip says nothing about it.
  const ParsedCatalog catalog = parse(
      "# Greets.\n# @param $n: int - count\n"
      "hello = Hi \"q\" \\ \u00e9 { $n }\n"
      "    second line\n"
      "    .title = { -brand(case: \"gen\") } { -brand } { other.attr } { 1.50 }\n"
      "count = { NUMBER($n, type: \"ordinal\") ->\n"
      "    [one] { \"\\u0041\\\"\" }\n"
      "    [-2.5] x\n"
      "   *[other] { { $n } }\n"
      "}\n"
      "only-attr =\n    .a = b\n"
      "-brand = { $case ->\n   *[nom] Velto\n    [gen] Veltos\n}\n    .short = V\n");
  const std::string text = written(catalog);
  ParsedCatalog back;
  ASSERT_EQ(read_error(text, &back), "");
  // Equal bytes alone would not notice something that the writer leaves out both times, which is
  // why a few fields of the catalog read back are also checked directly.
  EXPECT_EQ(written(back), text);
  EXPECT_EQ(back.digest, catalog.digest);
  EXPECT_EQ(back.messages.at("hello").comment->content.size(), 2u);
  // Terms are keyed without their leading hyphen, so `-brand` is found as "brand".
  EXPECT_EQ(back.terms.count("brand"), 1u);
  EXPECT_FALSE(back.messages.at("only-attr").value.has_value());
}

TEST(ParsedCatalogJson, MessagesInAnyOrderAreFoundAndTheLastOfARepeatedIdStays) {
  const ParsedCatalog catalog = parse("a = A\nb = B\nc = C\n");
  // The member key and the message id are chosen apart, so a member can be filed under one id
  // while its content names another.
  const auto member = [&](const char* key, const char* id) {
    json::Writer w;
    NestingWriter out(w, 0);
    write_message(out, catalog.messages.at(id));
    return "\"" + std::string(key) + "\":" + w.take();
  };
  // The key "b" comes twice, first with the content of message `a` and then with its own. The
  // reader accepts the first although key and content disagree. Four members leave three entries,
  // and had the first "b" stayed, the order string below would hold `b=a` instead of `b=b`.
  const std::string text = R"({"digest":"d","messages":{)" + member("c", "c") + "," + member("a", "a") + "," +
                           member("b", "a") + "," + member("b", "b") + R"(},"terms":{}})";
  ParsedCatalog back;
  ASSERT_EQ(read_error(text, &back), "");
  ASSERT_EQ(back.messages.size(), 3u);
  std::string order;
  for (const auto& [id, message] : back.messages) order += id + "=" + std::string(message.id.name.text()) + " ";
  EXPECT_EQ(order, "a=a b=b c=c ");
}

// A record may come as an object, with its keys in any order, or as an array holding one value per
// field. The table fixes where the two forms are interchangeable and which error each malformed
// one gives.
TEST(ParsedCatalogJson, ReadsEveryFormOfARecord) {
  const char* const digest = R"("digest":"d")";
  struct Case {
    const char* what;
    std::string message;  // one member value of `messages`, keyed "a"
    // This is a fragment searched for in the error text, not the whole message.
    const char* error;    // "" when accepted
  };
  // An id is a record with one field, the name, so its array form is `[["a",0,1]]`; the bare span
  // `["a",0,1]` lacks a level and is an invalid type. A message in array form needs all four
  // values, yet in object form `value` and `comment` may be absent. The range 4..6 is refused for
  // "x" because it claims two bytes for a text of one. Inside an expression the same kind of
  // mismatch surfaces only as the general message that no variant matched.
  const Case cases[] = {
      {"type key last",
       R"({"id":{"name":["a",0,1]},"value":{"elements":[{"value":["x",4,5],"type":"TextElement"}]},"attributes":[]})",
       ""},
      {"tagged array", R"({"id":["a",0,1],"value":[[["TextElement",["x",4,5]]]],"attributes":[],"comment":null})",
       "invalid type"},
      {"tagged array element",
       R"({"id":[["a",0,1]],"value":[[["TextElement",["x",4,5]]]],"attributes":[],"comment":null})", ""},
      {"message as four values", R"([[["a",0,1]],null,[],null])", ""},
      {"message as three values", R"([[["a",0,1]],null,[]])",
       "invalid length 3, expected struct Message with 4 elements"},
      {"unknown keys skipped", R"({"id":{"name":["a",0,1],"x":1},"zz":[1,2],"attributes":[]})", ""},
      {"repeated key", R"({"id":{"name":["a",0,1]},"id":{"name":["a",0,1]},"attributes":[]})", "duplicate field `id`"},
      {"lower-case tag",
       R"({"id":{"name":["a",0,1]},"value":{"elements":[{"type":"textelement","value":["x",4,5]}]},"attributes":[]})",
       "unknown variant `textelement`"},
      {"two tags",
       R"({"id":{"name":["a",0,1]},"value":{"elements":[{"type":"TextElement","type":"TextElement","value":["x",4,5]}]},"attributes":[]})",
       "duplicate field `type`"},
      {"variant without type, any type on call arguments",
       R"({"id":{"name":["a",0,1]},"value":{"elements":[{"type":"Placeable","expression":{"selector":{"type":"FunctionReference","id":{"name":["NUMBER",6,12]},"arguments":{"type":"zz","positional":[],"named":[]}},"variants":[{"key":{"type":"Identifier","name":["other",20,25]},"value":{"elements":[{"type":"TextElement","value":["x",27,28]}]},"default":true}]}}]},"attributes":[]})",
       ""},
      {"comment as one span", R"({"id":{"name":["a",0,1]},"attributes":[],"comment":{"content":["hi",0,2]}})", ""},
      {"bad range in a text",
       R"({"id":{"name":["a",0,1]},"value":{"elements":[{"type":"TextElement","value":["x",4,6]}]},"attributes":[]})",
       "invalid compiled Fluent source range"},
      {"bad range in an expression",
       R"({"id":{"name":["a",0,1]},"value":{"elements":[{"type":"Placeable","expression":{"type":"VariableReference","id":{"name":["n",4,6]}}}]},"attributes":[]})",
       "data did not match any variant of untagged enum Expression"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("{") + digest + R"(,"messages":{"a":)" + c.message + R"(},"terms":{}})";
    const std::string error = read_error(text);
    // Acceptance needs its own branch: searching for an empty string succeeds in every text, so
    // the other branch would let an unexpected error pass.
    if (*c.error == '\0') {
      EXPECT_EQ(error, "") << c.what;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
  }
  // A term must have a value, unlike a message, which several cases above give without one.
  EXPECT_NE(read_error(R"({"digest":"d","messages":{},"terms":{"t":{"id":{"name":["t",1,2]},"attributes":[]}}})")
                .find("missing field `value`"),
            std::string::npos);
}

// A repeated id among the members replaces the earlier entry, whereas a repeated field inside one
// record is refused as a duplicate. The two copies differ only in their range, so the start, 9
// rather than 0, shows which one stayed.
TEST(ParsedCatalogJson, LaterMemberOfARepeatedIdWins) {
  ParsedCatalog back;
  ASSERT_EQ(read_error(R"({"digest":"d","messages":{"a":{"id":{"name":["a",0,1]},"attributes":[]},)"
                       R"("a":{"id":{"name":["a",9,10]},"attributes":[]}},"terms":{}})",
                       &back),
            "");
  EXPECT_EQ(back.messages.at("a").id.name.start(), 9u);
}

// Leaves that would become compiled Fluent syntax rather than its content.
TEST(ParsedCatalogJson, RefusesLeavesOutsideTheirGrammar) {
  // Takes the elements as comma-separated JSON, so that one case can pass several elements and
  // test what happens across their border.
  const auto with_value = [](std::string elements) {
    return R"({"digest":"d","messages":{"a":{"id":{"name":["a",0,1]},"value":{"elements":[)" + elements +
           R"(]},"attributes":[]}},"terms":{}})";
  };
  const auto placeable = [&](std::string expression) {
    return with_value(R"({"type":"Placeable","expression":)" + expression + "}");
  };
  const auto text = [](std::string value) { return R"({"type":"TextElement","value":)" + value + "}"; };
  struct Case {
    const char* what;
    std::string document;
    const char* error;
  };
  // Every range here is exactly as long as its decoded text, so a refusal comes from the content
  // and not from the range check. The literal with escapes, for example, decodes to two, two, two,
  // six and eight bytes, 20 in all, for 4..24. A new case must keep this up. The pair of texts
  // split after a line feed shows that an element is judged together with the one before it: a dot
  // that comes first on the new line would open an attribute, while a plain word only continues
  // the text.
  const Case cases[] = {
      {"placeable hidden in a text", with_value(text(R"(["{ \"\\u202E\" }",4,16])")), "invalid compiled Fluent text"},
      {"line feed inside a text", with_value(text(R"(["x\nb = c",4,11])")), "invalid compiled Fluent text"},
      {"attribute opening a continued line", with_value(text(R"(["x\n",4,6])") + "," + text(R"(["  .b = c",6,14])")),
       "invalid compiled Fluent text"},
      {"line feed then an ordinary line", with_value(text(R"(["x\n",4,6])") + "," + text(R"(["  b = c",6,13])")), ""},
      {"variable name with syntax", placeable(R"({"type":"VariableReference","id":{"name":["x) } { y",4,12]}})"),
       "data did not match any variant of untagged enum Expression"},
      {"message id with syntax",
       R"({"digest":"d","messages":{"a b":{"id":{"name":["a b",0,3]},"attributes":[]}},"terms":{}})",
       "invalid compiled Fluent identifier"},
      {"literal with a quote", placeable(R"({"type":"StringLiteral","value":["a\"b",4,7]})"),
       "data did not match any variant of untagged enum Expression"},
      {"literal with a bad escape", placeable(R"({"type":"StringLiteral","value":["\\n",4,6]})"),
       "data did not match any variant of untagged enum Expression"},
      {"literal with escapes", placeable(R"({"type":"StringLiteral","value":["\\\\\\\"\\{\\u00e9\\U01F600",4,24]})"),
       ""},
      {"number literal", placeable(R"({"type":"NumberLiteral","value":["1e5",4,7]})"),
       "data did not match any variant of untagged enum Expression"},
      {"lower-case function",
       placeable(
           R"({"type":"FunctionReference","id":{"name":["number",4,10]},"arguments":{"positional":[],"named":[]}})"),
       "data did not match any variant of untagged enum Expression"},
      {"select without a default",
       placeable(
           R"({"selector":{"type":"VariableReference","id":{"name":["n",4,5]}},"variants":[{"key":{"type":"Identifier","name":["one",9,12]},"value":{"elements":[]},"default":false}]})"),
       "data did not match any variant of untagged enum Expression"},
      {"comment line with a line feed",
       R"({"digest":"d","messages":{"a":{"id":{"name":["a",0,1]},"attributes":[],"comment":{"content":[["x\ny",0,3]]}}},"terms":{}})",
       "data did not match any variant of untagged enum CommentContent"},
  };
  for (const Case& c : cases) {
    const std::string error = read_error(c.document);
    if (*c.error == '\0') {
      EXPECT_EQ(error, "") << c.what;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
  }
}

TEST(ParsedCatalogJson, FindsALeafOutsideTheLayout) {
  // The accented letter takes two bytes, so the message's text covers bytes 4 to 7 and its id
  // covers 0 to 1.
  const ParsedCatalog catalog = parse("a = \u00e9x\n");
  // Only positions matter: this layout has blanks where the source has `a` and `x`, yet both
  // ranges end inside its eight bytes and fall on character borders.
  EXPECT_EQ(first_span_outside(catalog, "    \u00e9 \n"), nullptr);
  // Three bytes still hold the id at 0..1 but not the text at 4..7, so the text is the leaf
  // returned. In the last layout below, the three-byte character fills bytes 3 to 6, and a start
  // at byte 4 cuts into it even though the layout is long enough.
  const fluent::SourceSpanText* bad = first_span_outside(catalog, "   ");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->text(), "\u00e9x");
  // The text starts inside a character of this layout.
  EXPECT_NE(first_span_outside(catalog, "   \u20ac    "), nullptr);
}

}  // namespace
}  // namespace velto::i18n
