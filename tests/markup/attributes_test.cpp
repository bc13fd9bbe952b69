/*
 * Checks which attributes AttributeReader yields from a tag's inner text, given without angle
 * brackets together with the byte length of its name. read_all drains the reader into "name=value"
 * strings, which are compared in order with the expected list.
 */
#include "markup/attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::markup {
namespace {

std::vector<std::string> read_all(std::string_view text, std::size_t name_len) {
  AttributeReader reader(text, name_len);
  std::vector<std::string> out;
  Attribute a;
  while (reader.next(a)) out.push_back(std::string(a.name) + "=" + std::string(a.value));
  return out;
}

TEST(AttributeReader, KeepsOnlyWellFormedFirstOccurrences) {
  struct Case {
    const char* text;
    std::size_t name_len;
    std::vector<std::string> attributes;
  };
  // A value runs to the next quote of its own kind, so in `a="x b="y"` a gets `x b=` and the rest
  // yields nothing. An unquoted value is not yielded, and neither is a later quoted one of the
  // same name.
  const Case cases[] = {
      {"div", 3, {}},
      {"div a=\"1\" b='2'", 3, {"a=1", "b=2"}},
      {"div a = \"1\"\n\tb\r='x\"y'", 3, {"a=1", "b=x\"y"}},
      {"p x data-id=\"5\"", 1, {"data-id=5"}},
      {"p data-id=1 data-id=\"5\"", 1, {}},
      {"p data-id=\"1\" data-id=\"2\"", 1, {"data-id=1"}},
      {"p a=\"&amp;\"", 1, {"a=&amp;"}},
      {"p a=\"x b=\"y\"", 1, {"a=x b="}},
      {"p a=\"unclosed", 1, {}},
      {"p =\"v\" b=\"1\"", 1, {"b=1"}},
      {"p a=\"1\"b=\"2\"", 1, {"a=1", "b=2"}},
      {"p a=\"\"", 1, {"a="}},
      {"p data-ID=\"1\"", 1, {"data-ID=1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_all(c.text, c.name_len), c.attributes) << c.text;
}

// Past a handful of names the reader switches to a hash set: the results
// must not change, and a tag with very many attributes stays linear.
TEST(AttributeReader, ManyAttributesKeepFirstOccurrencesOnly) {
  std::string tag = "p";
  // Rounds 25 to 39 repeat n0 to n14 with new values, so n0 must keep 0 and not 25.
  for (int i = 0; i < 40; ++i) {
    tag.append(" n").append(std::to_string(i % 25)).append("=\"").append(std::to_string(i)).append("\"");
  }
  std::vector<std::string> expected;
  for (int i = 0; i < 25; ++i) {
    expected.push_back(std::string("n").append(std::to_string(i)).append("=").append(std::to_string(i)));
  }
  EXPECT_EQ(read_all(tag, 1), expected);

  std::string huge = "p";
  for (int i = 0; i < 200000; ++i) huge += " a=\"\"";
  // Placed after all the repeats, this shows that skipping them does not end the reading.
  huge += " last=\"x\"";
  EXPECT_EQ(read_all(huge, 1), (std::vector<std::string>{"a=", "last=x"}));
}

}  // namespace
}  // namespace velto::markup
