#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace velto::markup {

struct Attribute {
  std::string_view name;
  std::string_view value;  // raw bytes between the quotes, references as written
};

// Reads the attributes of a tag's text in XML form: name, optional space,
// `=`, optional space, a single- or double-quoted value. An attribute without
// a value, with an unquoted or unclosed value, or repeating the name of an
// earlier attribute (well-formed or not) is skipped.
class AttributeReader {
 public:
  // `tag_text` as held by a Start or Empty event; attributes begin after the
  // name of `name_len` bytes.
  AttributeReader(std::string_view tag_text, std::size_t name_len)
      : text_(tag_text), pos_(name_len) {}

  // The next well-formed attribute; false when none is left.
  bool next(Attribute& out);

 private:
  bool seen_before(std::string_view name) const;

  std::string_view text_;
  std::size_t pos_;
  std::vector<std::string_view> seen_;
};

}  // namespace velto::markup
