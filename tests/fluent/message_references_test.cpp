/*
 * Checks that collect_message_references gathers the ids of messages used anywhere in a pattern,
 * including selectors' variants and call arguments, and leaves out terms, variables and functions.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fluent/message_references.h"
#include "fluent/parser.h"

namespace velto::fluent {
namespace {

TEST(CollectMessageReferences, FindsMessagesAtAnyDepthOnly) {
  struct Case {
    const char* text;
    std::set<std::string> expected;
  };
  // Names of arguments don't count: FN(x, y: z) gives x and z. {a.b} gives a, without its
  // attribute.
  const Case cases[] = {
      {"k = { -term(other, style: \"x\") }", {"other"}},
      {"k = { $n ->\n [one] {a}\n *[x] {b.attr}\n}", {"a", "b"}},
      {"k = { FN(x, y: z, w: G(v)) } {{ deep }} {-t} {$var} {\"s\"} {1}", {"deep", "v", "x", "z"}},
      {"k = {a} {a.b} {a}", {"a"}},
      {"k = plain text", {}},
  };
  for (const Case& c : cases) {
    const ParseResult result = parse_ftl_source(new_shared_source(c.text));
    ASSERT_TRUE(result.errors.empty()) << c.text;
    std::set<std::string> found;
    collect_message_references(*std::get<Message>(result.resource.body.at(0)).value, found);
    EXPECT_EQ(found, c.expected) << c.text;
  }
}

}  // namespace
}  // namespace velto::fluent
