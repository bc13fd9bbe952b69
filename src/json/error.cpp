/*
 * Words read errors, adding the line and column when they are known, and lists accepted names in
 * backquotes with separators that depend on how many there are.
 */
#include "json/error.h"

namespace velto::json {

std::string ReadError::text() const {
  if (!has_position) return message;
  std::string out = message;
  out += " at line ";
  out += std::to_string(line);
  out += " column ";
  out += std::to_string(column);
  return out;
}

std::string expected_names(std::span<const std::string_view> names) {
  std::string out;
  auto quoted = [&out](std::string_view name) {
    out += '`';
    out += name;
    out += '`';
  };
  if (names.size() == 1) {
    quoted(names[0]);
  } else if (names.size() == 2) {
    quoted(names[0]);
    out += " or ";
    quoted(names[1]);
  } else if (!names.empty()) {
    // Three or more names land here; an empty list leaves `out` empty.
    out += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i != 0) out += ", ";
      quoted(names[i]);
    }
  }
  return out;
}

}  // namespace velto::json
