#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <unordered_set>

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
  AttributeReader(std::string_view tag_text, std::size_t name_len) : text_(tag_text), pos_(name_len) {}

  // The next well-formed attribute; false when none is left.
  bool next(Attribute& out);

 private:
  // Records `name`; true when an earlier attribute had the same name.
  bool repeated(std::string_view name);

  std::string_view text_;
  std::size_t pos_;
  // Names met so far: a short inline list for ordinary tags (no allocation),
  // a hash set once a tag has so many attributes that scanning the list
  // would be quadratic.
  static constexpr std::size_t kListLimit = 16;
  std::array<std::string_view, kListLimit> seen_;
  std::size_t seen_count_ = 0;
  std::unordered_set<std::string_view> seen_set_;
};

}  // namespace velto::markup
