#pragma once
// Typed message arguments (args_json): parameter name to {type, value},
// where both are strings and the value is the textual form of its wire type.

#include <forward_list>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::i18n::runtime {

struct TaggedArg {
  std::string type;  // "str", "int", "decimal", "datetime" or "slot"
  std::string value;
  bool operator==(const TaggedArg&) const = default;
};

// Ordered by name in byte order.
using ArgumentMap = std::map<std::string, TaggedArg, std::less<>>;

// One argument as views: of the args_json text itself, or of strings kept
// beside it (nodes that never move) for texts written with escapes.
struct ArgumentView {
  std::string_view name;
  std::string_view type;
  std::string_view value;
};

// The reader behind read_argument_json, without a map: the arguments sorted
// by name, each name once (its later record). Names and values with escapes
// are unescaped into `storage`, which the views then point into.
bool read_argument_views(std::string_view text, std::vector<ArgumentView>& out, std::forward_list<std::string>& storage,
                         std::string& error);

// The common case of the same reader without allocating: a document of
// TaggedArg objects whose strings have no escapes, at most room.size() of
// them. False when the text is anything else (nothing is reported then:
// read_argument_views decides, with the same result for what this takes).
bool read_plain_argument_views(std::string_view text, std::span<ArgumentView> room, std::size_t& count);

// One JSON object of TaggedArg records, each an object with exactly the
// members type and value (either order) or a [type, value] array; a name
// given twice keeps its later record. False with the reader's error text
// (and position) in `error`.
bool read_argument_json(std::string_view text, ArgumentMap& out, std::string& error);

// Compact JSON that reads back to an equal map.
std::string write_argument_json(const ArgumentMap& args);

// Whether `value` has the textual form of the wire type ("str" takes any
// text; an unknown wire type none).
bool has_wire_form(std::string_view wire_type, std::string_view value);

}  // namespace velto::i18n::runtime
