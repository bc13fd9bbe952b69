/*
 * Turns a parsed Fluent catalog into a JSON tree and back, refusing leaf texts, named arguments,
 * selectors and continued lines that the Fluent grammar does not allow. Reading recurses from the
 * message and term maps through patterns to expressions and select variants, whose values are
 * patterns again. A tagged node is passed over twice: its tag is found on a copy of the Reader,
 * then the record is read. Node lists go into the arena set by ReadingInto, which must be active
 * first. Whether spans fit the source text is a separate pass, first_span_outside.
 */
#include "i18n/artifact/parsed_catalog_json.h"

#include <span>
#include <string>
#include <variant>

#include "i18n/artifact/record_fields.h"
#include "i18n/catalog/source_span_json.h"
#include "json/quoted_form.h"
#include "json/records.h"
#include "text/utf8.h"

namespace velto::i18n {
namespace {

using fluent::SourceSpanText;
using json::Field;
using json::Reader;

// ------------------------------------------------------------------ writing

void write_span(NestingWriter& out, const SourceSpanText& span) {
  // A leaf is an array of its text, start and end: `Hi` at 10 to 12 becomes ["Hi",10,12]. Arrays
  // and objects are opened and closed on the NestingWriter itself, while keys and scalars go to
  // the json::Writer behind out().
  out.begin_array();
  out.out().string(span.text());
  out.out().u64(span.start());
  out.out().u64(span.end());
  out.end_array();
}

void write_identifier(NestingWriter& out, const fluent::Identifier& id) {
  out.begin_object();
  out.out().plain_key("name");
  write_span(out, id.name);
  out.end_object();
}

void write_optional_identifier(NestingWriter& out, const std::optional<fluent::Identifier>& id) {
  if (id) {
    write_identifier(out, *id);
  } else {
    // The key has already been written, so a value must follow; read_optional_identifier turns the
    // null back into an empty optional.
    out.out().null();
  }
}

// Called right after an object is opened, so find_tag, which stops at the first `type` member,
// ends at the first key of a tree written here. For nodes whose tag is read back, the string must
// equal the entry in the reader's tag table.
void write_tag(NestingWriter& out, std::string_view tag) {
  out.out().plain_key("type");
  out.out().plain_string(tag);
}

// Declared ahead because the writers call each other in a circle: a pattern holds expressions, and
// the variants of a select expression hold patterns.
void write_pattern(NestingWriter& out, const fluent::Pattern& pattern);
void write_expression(NestingWriter& out, const fluent::Expression& expression);

void write_call_arguments(NestingWriter& out, const fluent::CallArguments& arguments);

// The branch is chosen by node type at compile time. The final `else` takes whatever is not named
// before it, which is the Placeable, so a new kind of node needs its own branch here, an entry in
// kInlineTags and a case in read_inline.
void write_inline(NestingWriter& out, const fluent::InlineExpression& expression) {
  json::Writer& w = out.out();
  out.begin_object();
  std::visit(
      [&](const auto& node) {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, fluent::StringLiteral>) {
          write_tag(out, "StringLiteral");
          w.plain_key("value");
          write_span(out, node.value);
        } else if constexpr (std::is_same_v<T, fluent::NumberLiteral>) {
          write_tag(out, "NumberLiteral");
          w.plain_key("value");
          write_span(out, node.value);
        } else if constexpr (std::is_same_v<T, fluent::FunctionReference>) {
          write_tag(out, "FunctionReference");
          w.plain_key("id");
          write_identifier(out, node.id);
          w.plain_key("arguments");
          write_call_arguments(out, node.arguments);
        } else if constexpr (std::is_same_v<T, fluent::MessageReference>) {
          write_tag(out, "MessageReference");
          w.plain_key("id");
          write_identifier(out, node.id);
          w.plain_key("attribute");
          write_optional_identifier(out, node.attribute);
        } else if constexpr (std::is_same_v<T, fluent::TermReference>) {
          write_tag(out, "TermReference");
          w.plain_key("id");
          write_identifier(out, node.id);
          w.plain_key("attribute");
          write_optional_identifier(out, node.attribute);
          w.plain_key("arguments");
          if (node.arguments) {
            write_call_arguments(out, *node.arguments);
          } else {
            // null stands for a term referenced without an argument list. A list that is present
            // but empty is an object with two empty arrays, so the two stay distinct after
            // reading.
            w.null();
          }
        } else if constexpr (std::is_same_v<T, fluent::VariableReference>) {
          write_tag(out, "VariableReference");
          w.plain_key("id");
          write_identifier(out, node.id);
        } else {
          write_tag(out, "Placeable");
          w.plain_key("expression");
          write_expression(out, *node.expression);
        }
      },
      expression.value);
  out.end_object();
}

// The `type` written here, and for NamedArgument and Variant, is not in the field tables of their
// readers. As an object member it is skipped as unknown, and the array form of these records has
// no slot for it: an empty argument list is [[],[]].
void write_call_arguments(NestingWriter& out, const fluent::CallArguments& arguments) {
  json::Writer& w = out.out();
  out.begin_object();
  write_tag(out, "CallArguments");
  w.plain_key("positional");
  out.begin_array();
  for (const fluent::InlineExpression& argument : arguments.positional) write_inline(out, argument);
  out.end_array();
  w.plain_key("named");
  out.begin_array();
  for (const fluent::NamedArgument& argument : arguments.named) {
    out.begin_object();
    write_tag(out, "NamedArgument");
    w.plain_key("name");
    write_identifier(out, argument.name);
    w.plain_key("value");
    write_inline(out, argument.value);
    out.end_object();
  }
  out.end_array();
  out.end_object();
}

void write_variant(NestingWriter& out, const fluent::Variant& variant) {
  json::Writer& w = out.out();
  out.begin_object();
  write_tag(out, "Variant");
  w.plain_key("key");
  // The key is written out here and not through write_identifier, because read_variant_key needs a
  // tag to tell an identifier key such as `one` from a number key such as `1`.
  out.begin_object();
  if (const auto* id = std::get_if<fluent::Identifier>(&variant.key)) {
    write_tag(out, "Identifier");
    w.plain_key("name");
    write_span(out, id->name);
  } else {
    write_tag(out, "NumberLiteral");
    w.plain_key("value");
    write_span(out, std::get<fluent::NumberLiteral>(variant.key).value);
  }
  out.end_object();
  w.plain_key("value");
  write_pattern(out, variant.value);
  w.plain_key("default");
  w.boolean(variant.is_default);
  out.end_object();
}

void write_expression(NestingWriter& out, const fluent::Expression& expression) {
  // A select expression gets no `type` member while an inline expression does; read_expression
  // tells the two apart by their members.
  if (const auto* select = std::get_if<fluent::SelectExpression>(&expression.value)) {
    out.begin_object();
    out.out().plain_key("selector");
    write_inline(out, select->selector);
    out.out().plain_key("variants");
    out.begin_array();
    for (const fluent::Variant& variant : select->variants) write_variant(out, variant);
    out.end_array();
    out.end_object();
    return;
  }
  write_inline(out, std::get<fluent::InlineExpression>(expression.value));
}

void write_pattern(NestingWriter& out, const fluent::Pattern& pattern) {
  out.begin_object();
  out.out().plain_key("elements");
  out.begin_array();
  for (const fluent::PatternElement& element : pattern.elements) {
    out.begin_object();
    if (const auto* text = std::get_if<fluent::TextElement>(&element)) {
      write_tag(out, "TextElement");
      out.out().plain_key("value");
      write_span(out, text->value);
    } else {
      // Same tag and members as a Placeable inside an inline expression, which lets both readers
      // use kPlaceableFields.
      write_tag(out, "Placeable");
      out.out().plain_key("expression");
      write_expression(out, *std::get<fluent::Placeable>(element).expression);
    }
    out.end_object();
  }
  out.end_array();
  out.end_object();
}

void write_attributes(NestingWriter& out, const fluent::NodeList<fluent::Attribute>& attributes) {
  out.begin_array();
  for (const fluent::Attribute& attribute : attributes) {
    out.begin_object();
    out.out().plain_key("id");
    write_identifier(out, attribute.id);
    out.out().plain_key("value");
    write_pattern(out, attribute.value);
    out.end_object();
  }
  out.end_array();
}

void write_comment(NestingWriter& out, const std::optional<fluent::Comment>& comment) {
  // No comment at all is null, as opposed to a comment whose `content` array is empty.
  if (!comment) {
    out.out().null();
    return;
  }
  out.begin_object();
  out.out().plain_key("content");
  out.begin_array();
  for (const SourceSpanText& line : comment->content) write_span(out, line);
  out.end_array();
  out.end_object();
}

// ------------------------------------------------------------------ grammar

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// [a-zA-Z][a-zA-Z0-9_-]*
bool is_identifier(std::string_view s) {
  // The empty test has to come before s[0] is read. A text such as `-brand` fails on its first
  // character, so the id of a term is stored without the hyphen.
  if (s.empty() || !is_alpha(s[0])) return false;
  for (const char c : s) {
    if (!is_alpha(c) && !is_digit(c) && c != '_' && c != '-') return false;
  }
  return true;
}

// [A-Z][A-Z0-9_-]*
bool is_callee(std::string_view s) {
  // Narrower than is_identifier: `NUMBER` passes, `Number` fails in the loop at the `u`, and
  // `number` fails here.
  if (s.empty() || s[0] < 'A' || s[0] > 'Z') return false;
  for (const char c : s) {
    if (!(c >= 'A' && c <= 'Z') && !is_digit(c) && c != '_' && c != '-') return false;
  }
  return true;
}

// -?[0-9]+(\.[0-9]+)?
bool is_number_literal(std::string_view s) {
  // For `-1.50` i starts at 1, the first run of digits ends at 2, the point moves it to 3 and the
  // second run ends at 5, the size. `1.` fails because its second run is empty, and `1.2.3` stops
  // at 3 with text left over.
  std::size_t i = s.starts_with('-') ? 1 : 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    // A run must hold at least one digit, which is what refuses an empty text, a lone `-` and a
    // point with nothing after it.
    return i > from;
  };
  if (!digits()) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

// The raw text between a string literal's quotes: no quote or line feed,
// and only the escapes the parser reads.
bool is_string_literal_text(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"' || c == '\n') return false;
    if (c != '\\') continue;
    // Steps onto the character after the backslash; a backslash that ends the text has nothing to
    // escape and is refused. From here i is below s.size(), so the subtraction that counts the
    // remaining characters cannot wrap around.
    if (++i >= s.size()) return false;
    const char e = s[i];
    if (e == '\\' || e == '"' || e == '{') continue;
    if (e != 'u' && e != 'U') return false;
    const std::size_t count = e == 'u' ? 4 : 6;
    if (s.size() - i - 1 < count) return false;
    for (std::size_t k = 1; k <= count; ++k) {
      if (!is_hex(s[i + k])) return false;
    }
    i += count;
  }
  return true;
}

// A text element holds no brace and a line feed only as its last byte.
bool is_text_element(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // `Hi` followed by a line feed passes, since the feed at 2 is the last of 3 bytes; with an `x`
    // after it the size is 4 and the text is refused. An empty text passes.
    if (c == '{' || c == '}' || (c == '\n' && i + 1 != s.size())) return false;
  }
  return true;
}

// A text that opens a continued line: what the parser would have read as an
// attribute, a variant or the end of the pattern never starts one.
bool opens_line_well(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  // Only spaces are passed over, so an empty text or one of spaces alone has no character to
  // object to. `  .title` is refused at its point, `  title` passes.
  if (first == std::string_view::npos) return true;
  const char c = s[first];
  return c != '.' && c != '[' && c != '*';
}

// ------------------------------------------------------------------ reading

// A failure met on a copy of the reader becomes the reader's own.
bool adopt_failure(Reader& reader, const Reader& probe) {
  // Takes over both the position and the error of the copy. The constant false lets a caller end
  // with `return adopt_failure(...)`.
  reader = probe;
  return false;
}

// Tree records skip unknown keys; their array form holds every value,
// nullable ones included.
template <class FieldFn>
bool read_tree_record(Reader& r, std::string_view name, std::span<const Field> fields, FieldFn&& field) {
  // `field` is handed the index of a member in `fields` and must consume that member's value, no
  // more and no less. For a nullable member left out of an object it is not called, so the target
  // keeps what it held before.
  json::RecordReader rec(r, name, fields, json::UnknownFields::Skip);
  if (!rec.begin()) return false;
  for (std::size_t f; rec.next(f);) {
    if (!field(f)) return false;
  }
  if (!rec.finish()) return false;
  // A field marked as not required may be absent from an object, but in an array each slot has to
  // be filled, so the array form is counted here. A MessageReference given as tag and id alone
  // fails with `invalid length 2, expected struct MessageReference with 3 elements`; it needs a
  // null for the attribute.
  if (rec.array_form()) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) count += rec.seen(i) ? 1 : 0;
    if (count != fields.size()) {
      std::string message = "invalid length " + std::to_string(count) + ", expected struct ";
      message += name;
      message += " with " + std::to_string(fields.size()) + (fields.size() == 1 ? " element" : " elements");
      return r.fail(message);
    }
  }
  return true;
}

// What a span may hold at its place in the tree. Each value pairs a grammar test in leaf_fits with
// a message in leaf_error, so a new one needs a case in both.
enum class Leaf : std::uint8_t { Identifier, Callee, Text, StringLiteral, Number, CommentLine };

bool leaf_fits(Leaf kind, std::string_view text) {
  switch (kind) {
    case Leaf::Identifier: return is_identifier(text);
    case Leaf::Callee: return is_callee(text);
    case Leaf::Text: return is_text_element(text);
    case Leaf::StringLiteral: return is_string_literal_text(text);
    case Leaf::Number: return is_number_literal(text);
    case Leaf::CommentLine: return text.find('\n') == std::string_view::npos;
  }
  // Reached only by a value outside the enumeration, which is treated as fitting nothing.
  return false;
}

std::string_view leaf_error(Leaf kind) {
  switch (kind) {
    case Leaf::Identifier: return "invalid compiled Fluent identifier";
    case Leaf::Callee: return "invalid compiled Fluent function name";
    case Leaf::Text: return "invalid compiled Fluent text";
    case Leaf::StringLiteral: return "invalid compiled Fluent string literal";
    case Leaf::Number: return "invalid compiled Fluent number literal";
    case Leaf::CommentLine: return "invalid compiled Fluent comment line";
  }
  return "invalid compiled Fluent leaf";
}

bool read_leaf(Reader& r, Leaf kind, SourceSpanText& out) {
  if (!read_source_span(r, out)) return false;
  // The test looks at the text carried in the JSON, not at the source, so a leaf can pass here and
  // still have offsets that first_span_outside reports.
  if (!leaf_fits(kind, out.text())) return r.fail(leaf_error(kind));
  return true;
}

constexpr Field kIdentifierFields[] = {{"name"}};

// The record has a single field, so the callback ignores the index. `kind` is set to Callee for
// the name of a called function; other ids keep the default grammar, which also allows lower case.
bool read_identifier(Reader& r, fluent::Identifier& out, Leaf kind = Leaf::Identifier) {
  return read_tree_record(r, "Identifier", kIdentifierFields,
                          [&](std::size_t) { return read_leaf(r, kind, out.name); });
}

bool read_optional_identifier(Reader& r, std::optional<fluent::Identifier>& out) {
  bool was_null = false;
  // The return value tells whether reading failed, was_null whether a null was consumed. Only when
  // it succeeded without a null is there still a value to read.
  if (!r.read_null_if_present(was_null)) return false;
  if (was_null) {
    out.reset();
    return true;
  }
  return read_identifier(r, out.emplace());
}

// The tag of a tagged node, looked up on a copy of the reader: the first
// `type` member of an object (anywhere among its members), or the first
// value of an array.
bool find_tag(Reader& r, std::string_view expected, std::string& tag) {
  // On success `r` has not moved, so the record reader that follows starts at the node's opening
  // bracket and reads all of it, tag included. A failure met on the copy is carried over to `r`.
  Reader probe = r;
  const int c = probe.peek();
  if (c == '[') {
    if (!probe.enter_array()) return adopt_failure(r, probe);
    bool first = true;
    const Reader::Step step = probe.next_element(first);
    if (step == Reader::Step::Failed) return adopt_failure(r, probe);
    if (step == Reader::Step::End) {
      probe.fail_after_close(']', "invalid length 0, expected a tagged " + std::string(expected));
      // An empty array has no first value to serve as the tag, so it is refused here before a
      // record reader sees it.
      return adopt_failure(r, probe);
    }
    if (!probe.read_string(tag)) return adopt_failure(r, probe);
    return true;
  }
  // A number, string, boolean or null cannot be a tagged node; nothing was consumed, so the
  // failure is put on `r` directly.
  if (c != '{') return r.fail_invalid_type(expected);
  if (!probe.enter_object()) return adopt_failure(r, probe);
  bool first = true;
  bool found = false;
  std::string scratch;
  for (;;) {
    std::string_view key;
    const Reader::Step step = probe.next_key(first, key, scratch);
    if (step == Reader::Step::Failed) return adopt_failure(r, probe);
    if (step == Reader::Step::End) break;
    if (key == "type") {
      // A second `type` is refused by the record reader that follows.
      found = true;
      if (!probe.read_string(tag)) return adopt_failure(r, probe);
      break;
    }
    // Members ahead of `type` are only skipped here and read properly later, when the record
    // reader goes over the object again. The later `type` stands, the more is passed over twice.
    if (!probe.skip_value()) {
      return adopt_failure(r, probe);
    }
  }
  if (!found) {
    probe.fail_after_close('}', "missing field `type`");
    return adopt_failure(r, probe);
  }
  return true;
}

// Returns the result of fail(), so a caller that has run out of known tags can end with this call.
bool unknown_tag(Reader& r, std::string_view tag, std::span<const std::string_view> names) {
  std::vector<std::string_view> list(names.begin(), names.end());
  std::string message = "unknown variant `";
  message += json::shown_name(tag);
  message += "`, expected ";
  message += json::expected_names(list);
  return r.fail(message);
}

bool read_pattern(Reader& r, fluent::Pattern& out);
bool read_expression(Reader& r, fluent::Expression& out);
bool read_inline(Reader& r, fluent::InlineExpression& out);

// The arena that the nodes being read go into, set for the length of one
// top-level read (ReadingInto).
thread_local fluent::NodeArena* t_nodes = nullptr;

// Sets t_nodes for a scope and puts the former value back at its end, also when a reader leaves
// early with false. A read started inside another one therefore hands the outer read its own arena
// back. The pointer is per thread, so reads on different threads do not mix their nodes.
class ReadingInto {
 public:
  explicit ReadingInto(fluent::NodeArena& nodes) : previous_(t_nodes) { t_nodes = &nodes; }
  // A copy would restore the pointer a second time, possibly after another scope had set it.
  ReadingInto(const ReadingInto&) = delete;
  ReadingInto& operator=(const ReadingInto&) = delete;
  ~ReadingInto() { t_nodes = previous_; }

 private:
  fluent::NodeArena* previous_;
};

template <class T, class ReadOne>
bool read_node_list(Reader& r, fluent::NodeList<T>& out, ReadOne&& read_one) {
  // The items are gathered in a vector and handed to the arena in one piece once the list is
  // complete, so a failed list leaves `out` unchanged. t_nodes is used without a null test: a
  // ReadingInto has to be alive in each caller. Lists inside the items were adopted earlier, as
  // the inner reads finish first.
  std::vector<T> items;
  if (!json::read_list(r, items, std::forward<ReadOne>(read_one))) return false;
  out = t_nodes->adopt(std::move(items));
  return true;
}

constexpr Field kCallFields[] = {{"positional"}, {"named"}};
constexpr Field kNamedFields[] = {{"name"}, {"value"}};

bool read_named_argument(Reader& r, fluent::NamedArgument& out) {
  return read_tree_record(r, "NamedArgument", kNamedFields, [&](std::size_t f) {
    if (f == 0) return read_identifier(r, out.name);
    // The value is read as any inline expression and narrowed afterwards, so `style: "short"`
    // stands while `style: $x` is refused even though `$x` alone is well formed.
    if (!read_inline(r, out.value)) return false;
    // The parser reads only a literal after a name.
    if (!std::holds_alternative<fluent::StringLiteral>(out.value.value) &&
        !std::holds_alternative<fluent::NumberLiteral>(out.value.value)) {
      return r.fail("invalid compiled Fluent named argument");
    }
    return true;
  });
}

bool read_call_arguments(Reader& r, fluent::CallArguments& out) {
  if (!read_tree_record(r, "CallArguments", kCallFields, [&](std::size_t f) {
        if (f == 0)
          return read_node_list(r, out.positional, [&](fluent::InlineExpression& e) { return read_inline(r, e); });
        return read_node_list(r, out.named, [&](fluent::NamedArgument& a) { return read_named_argument(r, a); });
      })) {
    return false;
  }
  // Runs after the record, when the list is complete. Each pair is compared once: with three
  // arguments, the last is compared with the first and the second. The cost grows with the square
  // of the number of named arguments of one call.
  for (std::size_t i = 0; i < out.named.size(); ++i) {
    for (std::size_t k = 0; k < i; ++k) {
      if (out.named[k].name.name == out.named[i].name.name) return r.fail("invalid compiled Fluent named argument");
    }
  }
  return true;
}

// The index of a tag is the case number in read_inline, and the strings are those write_inline
// writes. Reordering this table without the switch would read nodes under the wrong type.
constexpr std::string_view kInlineTags[] = {"StringLiteral",    "NumberLiteral", "FunctionReference",
                                            "MessageReference", "TermReference", "VariableReference",
                                            "Placeable"};
// In the array form the tag fills slot 0, which is why `type` comes first in the table of each
// tagged record: ["NumberLiteral",["5",3,4]] is a complete node. This table also serves number
// keys of variants.
constexpr Field kValueFields[] = {{"type"}, {"value"}};
constexpr Field kFunctionFields[] = {{"type"}, {"id"}, {"arguments"}};
// `attribute` may be missing from an object or be null, but an array has to hold the null. The
// same goes for both nullable members of a term reference.
constexpr Field kMessageRefFields[] = {{"type"}, {"id"}, {"attribute", false}};
constexpr Field kTermRefFields[] = {{"type"}, {"id"}, {"attribute", false}, {"arguments", false}};
constexpr Field kIdFields[] = {{"type"}, {"id"}};
constexpr Field kPlaceableFields[] = {{"type"}, {"expression"}};

bool read_inline(Reader& r, fluent::InlineExpression& out) {
  std::string tag;
  if (!find_tag(r, "InlineExpression", tag)) return false;
  // Starts at 7, one past the last index, and stays there when no tag matches, which leads to the
  // default case.
  std::size_t kind = std::size(kInlineTags);
  for (std::size_t i = 0; i < std::size(kInlineTags); ++i) {
    if (tag == kInlineTags[i]) kind = i;
  }
  // The tag's value is already known from find_tag, but `r` still stands before the record, so the
  // value has to be consumed when its slot comes up.
  const auto skip_tag = [&] { return r.skip_value(); };
  switch (kind) {
    // The two literals share one layout and differ only in the grammar of the leaf and in the node
    // type built from it.
    case 0:
    case 1: {
      SourceSpanText value;
      if (!read_tree_record(r, tag, kValueFields, [&](std::size_t f) {
            return f == 0 ? skip_tag() : read_leaf(r, kind == 0 ? Leaf::StringLiteral : Leaf::Number, value);
          })) {
        return false;
      }
      if (kind == 0) {
        out.value = fluent::StringLiteral{std::move(value)};
      } else {
        out.value = fluent::NumberLiteral{std::move(value)};
      }
      return true;
    }
    case 2: {
      fluent::FunctionReference node;
      if (!read_tree_record(r, tag, kFunctionFields, [&](std::size_t f) {
            if (f == 0) return skip_tag();
            // A function name has the upper-case grammar, so `NUMBER` is accepted and `number` is
            // not, though the same text would do as a message id.
            if (f == 1) return read_identifier(r, node.id, Leaf::Callee);
            return read_call_arguments(r, node.arguments);
          })) {
        return false;
      }
      out.value = std::move(node);
      return true;
    }
    case 3: {
      fluent::MessageReference node;
      if (!read_tree_record(r, tag, kMessageRefFields, [&](std::size_t f) {
            if (f == 0) return skip_tag();
            if (f == 1) return read_identifier(r, node.id);
            return read_optional_identifier(r, node.attribute);
          })) {
        return false;
      }
      out.value = std::move(node);
      return true;
    }
    case 4: {
      fluent::TermReference node;
      if (!read_tree_record(r, tag, kTermRefFields, [&](std::size_t f) {
            if (f == 0) return skip_tag();
            if (f == 1) return read_identifier(r, node.id);
            if (f == 2) return read_optional_identifier(r, node.attribute);
            bool was_null = false;
            if (!r.read_null_if_present(was_null)) return false;
            if (was_null) {
              node.arguments = nullptr;
              return true;
            }
            fluent::CallArguments arguments;
            if (!read_call_arguments(r, arguments)) return false;
            // Moved out of the local variable's lifetime into the arena before the node refers to
            // it, and only after the argument list was read and checked in full.
            node.arguments = t_nodes->make<fluent::CallArguments>(arguments);
            return true;
          })) {
        return false;
      }
      out.value = std::move(node);
      return true;
    }
    case 5: {
      fluent::VariableReference node;
      if (!read_tree_record(r, tag, kIdFields,
                            [&](std::size_t f) { return f == 0 ? skip_tag() : read_identifier(r, node.id); })) {
        return false;
      }
      out.value = std::move(node);
      return true;
    }
    case 6: {
      fluent::Expression inner;
      if (!read_tree_record(r, tag, kPlaceableFields,
                            [&](std::size_t f) { return f == 0 ? skip_tag() : read_expression(r, inner); })) {
        return false;
      }
      // `inner` is local to this case, so the expression goes into the arena and the node refers
      // to it there. This also lets an expression contain another one of its own type.
      out.value = fluent::Placeable{t_nodes->make<fluent::Expression>(std::move(inner))};
      return true;
    }
    default: return unknown_tag(r, tag, kInlineTags);
  }
}

constexpr std::string_view kKeyTags[] = {"Identifier", "NumberLiteral"};
constexpr Field kKeyIdentifierFields[] = {{"type"}, {"name"}};

bool read_variant_key(Reader& r, fluent::VariantKey& out) {
  // Unlike other identifiers, the key carries a tag, so it has its own field table with `type` in
  // slot 0 and cannot go through read_identifier.
  std::string tag;
  if (!find_tag(r, "VariantKey", tag)) return false;
  SourceSpanText leaf;
  // Both branches read into the same `leaf`, then choose the key type from the tag; the grammar is
  // checked per tag, so a number under the tag `Identifier` is refused.
  if (tag == kKeyTags[0]) {
    if (!read_tree_record(r, tag, kKeyIdentifierFields, [&](std::size_t f) {
          return f == 0 ? r.skip_value() : read_leaf(r, Leaf::Identifier, leaf);
        })) {
      return false;
    }
    out = fluent::Identifier{std::move(leaf)};
    return true;
  }
  if (tag == kKeyTags[1]) {
    if (!read_tree_record(r, tag, kValueFields,
                          [&](std::size_t f) { return f == 0 ? r.skip_value() : read_leaf(r, Leaf::Number, leaf); })) {
      return false;
    }
    out = fluent::NumberLiteral{std::move(leaf)};
    return true;
  }
  return unknown_tag(r, tag, kKeyTags);
}

// All three are required: a variant that is not the default has to say so with false. In the array
// form these are the three slots, with no tag before them.
constexpr Field kVariantFields[] = {{"key"}, {"value"}, {"default"}};
constexpr Field kSelectFields[] = {{"selector"}, {"variants"}};

bool read_variant(Reader& r, fluent::Variant& out) {
  return read_tree_record(r, "Variant", kVariantFields, [&](std::size_t f) {
    if (f == 0) return read_variant_key(r, out.key);
    if (f == 1) return read_pattern(r, out.value);
    return r.read_bool(out.is_default);
  });
}

// What the parser accepts as a selector.
bool is_selector(const fluent::InlineExpression& e) {
  // Strings, numbers, functions and variables pass. A term is a selector only through an
  // attribute: `-brand.gender` passes and `-brand` does not.
  if (std::holds_alternative<fluent::MessageReference>(e.value) || std::holds_alternative<fluent::Placeable>(e.value)) {
    return false;
  }
  const auto* term = std::get_if<fluent::TermReference>(&e.value);
  return term == nullptr || term->attribute.has_value();
}

bool read_select(Reader& r, fluent::SelectExpression& out) {
  if (!read_tree_record(r, "SelectExpression", kSelectFields, [&](std::size_t f) {
        if (f == 0) return read_inline(r, out.selector);
        return read_node_list(r, out.variants, [&](fluent::Variant& v) { return read_variant(r, v); });
      })) {
    return false;
  }
  // Exactly one variant has to be the default, so none, two or an empty list are refused. The
  // check waits for the end of the record because an object may give `variants` before `selector`.
  std::size_t defaults = 0;
  for (const fluent::Variant& variant : out.variants) defaults += variant.is_default ? 1 : 0;
  if (defaults != 1 || !is_selector(out.selector)) return r.fail("invalid compiled Fluent select expression");
  return true;
}

// Whether a select reading can succeed at all: an object with both of its
// members, or an array whose first value is not a tag string. Decided on a
// copy of the reader without failing it: a failed reading places its error
// by counting lines from the start of the document, which a compact unit
// (one long line) would pay for at every expression.
bool may_be_select(const Reader& r) {
  Reader probe = r;
  const int c = probe.peek();
  if (c == '[') {
    if (!probe.enter_array()) return false;
    bool first = true;
    if (probe.next_element(first) != Reader::Step::Item) return false;
    // In a select written as an array the first value is the selector, itself an object or an
    // array. A string there can only be the tag of an inline expression.
    return probe.peek() != '"';
  }
  if (c != '{' || !probe.enter_object()) return false;
  bool first = true;
  bool selector = false;
  bool variants = false;
  std::string scratch;
  for (;;) {
    std::string_view key;
    // Reaching the end without both members, or a syntax error, gives false. Nothing is lost by
    // that: read_expression still tries the inline reading and reports the error itself if that
    // fails too.
    if (probe.next_key(first, key, scratch) != Reader::Step::Item) return false;
    selector = selector || key == "selector";
    variants = variants || key == "variants";
    // Decided on the two names alone, in either order. The value of the second is not looked at
    // here, so read_select can still fail after a true.
    if (selector && variants) return true;
    if (!probe.skip_value()) return false;
  }
}

// A select expression first, else an inline expression. Neither failure
// is reported. Only one reading is tried when the other cannot succeed.
bool read_expression(Reader& r, fluent::Expression& out) {
  if (may_be_select(r)) {
    // Each attempt runs on its own copy, and `r` moves forward only by taking over a copy that
    // succeeded. A select that fails therefore leaves the inline reading to start from the same
    // place.
    Reader attempt = r;
    fluent::SelectExpression select;
    if (read_select(attempt, select)) {
      r = attempt;
      out.value = std::move(select);
      return true;
    }
  }
  {
    Reader attempt = r;
    fluent::InlineExpression inline_expression;
    if (read_inline(attempt, inline_expression)) {
      r = attempt;
      out.value = std::move(inline_expression);
      return true;
    }
  }
  // Moves past the value first, so text that is not valid JSON is reported as that. For
  // well-formed JSON only the general message below is left: the more exact one, such as a bad
  // identifier deep inside, stayed with the dropped copy.
  if (!r.skip_value()) return false;
  return r.fail("data did not match any variant of untagged enum Expression");
}

constexpr std::string_view kElementTags[] = {"TextElement", "Placeable"};
constexpr Field kTextFields[] = {{"type"}, {"value"}};

// The same two steps as read_inline, tag first and record second, with only two kinds. A Placeable
// here leads to read_expression, through which select variants and their patterns come back to
// this function.
bool read_pattern_element(Reader& r, fluent::PatternElement& out) {
  std::string tag;
  if (!find_tag(r, "PatternElement", tag)) return false;
  if (tag == kElementTags[0]) {
    fluent::TextElement text;
    if (!read_tree_record(r, tag, kTextFields, [&](std::size_t f) {
          return f == 0 ? r.skip_value() : read_leaf(r, Leaf::Text, text.value);
        })) {
      return false;
    }
    out = std::move(text);
    return true;
  }
  if (tag == kElementTags[1]) {
    fluent::Expression inner;
    if (!read_tree_record(r, tag, kPlaceableFields,
                          [&](std::size_t f) { return f == 0 ? r.skip_value() : read_expression(r, inner); })) {
      return false;
    }
    out = fluent::Placeable{t_nodes->make<fluent::Expression>(std::move(inner))};
    return true;
  }
  return unknown_tag(r, tag, kElementTags);
}

constexpr Field kPatternFields[] = {{"elements"}};

bool read_pattern(Reader& r, fluent::Pattern& out) {
  if (!read_tree_record(r, "Pattern", kPatternFields, [&](std::size_t) {
        return read_node_list(r, out.elements, [&](fluent::PatternElement& e) { return read_pattern_element(r, e); });
      })) {
    return false;
  }
  // A text after a line feed opens a continued line of the compiled text.
  for (std::size_t i = 1; i < out.elements.size(); ++i) {
    // Only neighbouring text elements count, so a placeable between them ends the pair, and the
    // first element is not tested. `Hi` with a line feed followed by `[x]` is refused, followed by
    // `x` it passes.
    const auto* previous = std::get_if<fluent::TextElement>(&out.elements[i - 1]);
    const auto* text = std::get_if<fluent::TextElement>(&out.elements[i]);
    if (previous && text && previous->value.text().ends_with('\n') && !opens_line_well(text->value.text())) {
      return r.fail(leaf_error(Leaf::Text));
    }
  }
  return true;
}

constexpr Field kCommentFields[] = {{"content"}};

// A single span (one line) when the array's first value is a string, else
// an array of spans; the other reading could not succeed.
bool read_comment_lines(Reader& r, fluent::NodeList<SourceSpanText>& out) {
  bool single = false;
  {
    // Looks two levels deep on a copy: ["Note",0,4] is one span, [["Note",0,4]] is a list of one.
    // An empty array has no first item, so it counts as a list and gives a comment without lines.
    // write_comment writes the list form.
    Reader probe = r;
    bool first = true;
    single = probe.peek() == '[' && probe.enter_array() && probe.next_element(first) == Reader::Step::Item &&
             probe.peek() == '"';
  }
  Reader attempt = r;
  if (single) {
    SourceSpanText line;
    if (read_leaf(attempt, Leaf::CommentLine, line)) {
      r = attempt;
      // The single line is wrapped in a list of one, so code that uses the comment sees the same
      // shape for both forms.
      std::vector<SourceSpanText> lines;
      lines.push_back(std::move(line));
      out = t_nodes->adopt(std::move(lines));
      return true;
    }
  } else {
    std::vector<SourceSpanText> lines;
    if (json::read_list(attempt, lines, [&](SourceSpanText& s) { return read_leaf(attempt, Leaf::CommentLine, s); })) {
      r = attempt;
      out = t_nodes->adopt(std::move(lines));
      return true;
    }
  }
  // As in read_expression, the error of the attempt is dropped with its copy: a line holding a
  // line feed gives the general message and not that of its leaf.
  if (!r.skip_value()) return false;
  return r.fail("data did not match any variant of untagged enum CommentContent");
}

bool read_comment(Reader& r, std::optional<fluent::Comment>& out) {
  bool was_null = false;
  if (!r.read_null_if_present(was_null)) return false;
  if (was_null) {
    out.reset();
    return true;
  }
  fluent::Comment& comment = out.emplace();
  return read_tree_record(r, "Comment", kCommentFields,
                          [&](std::size_t) { return read_comment_lines(r, comment.content); });
}

constexpr Field kAttributeFields[] = {{"id"}, {"value"}};

bool read_attributes(Reader& r, fluent::AttributeList& out) {
  // The plain list is read in full before index_attributes builds the AttributeList from it in the
  // same arena. If any attribute fails, `out` is not touched.
  fluent::NodeList<fluent::Attribute> list;
  const bool read = read_node_list(r, list, [&](fluent::Attribute& attribute) {
    return read_tree_record(r, "Attribute", kAttributeFields, [&](std::size_t f) {
      return f == 0 ? read_identifier(r, attribute.id) : read_pattern(r, attribute.value);
    });
  });
  if (read) out = fluent::index_attributes(*t_nodes, list);
  return read;
}

// A message may do without a value, a term may not, which is the one difference between the two
// tables. `attributes` is required in both, so an empty list has to be written as [].
constexpr Field kMessageFields[] = {{"id"}, {"value", false}, {"attributes"}, {"comment", false}};
constexpr Field kTermFields[] = {{"id"}, {"value"}, {"attributes"}, {"comment", false}};

bool read_message(Reader& r, fluent::Message& out) {
  return read_tree_record(r, "Message", kMessageFields, [&](std::size_t f) {
    switch (f) {
      case 0: return read_identifier(r, out.id);
      case 1: {
        bool was_null = false;
        if (!r.read_null_if_present(was_null)) return false;
        // A null value leaves a message with attributes only; anything else is read as a pattern
        // in place.
        if (was_null) {
          out.value.reset();
          return true;
        }
        return read_pattern(r, out.value.emplace());
      }
      case 2: return read_attributes(r, out.attributes);
      default: return read_comment(r, out.comment);
    }
  });
}

bool read_term(Reader& r, fluent::Term& out) {
  return read_tree_record(r, "Term", kTermFields, [&](std::size_t f) {
    switch (f) {
      case 0: return read_identifier(r, out.id);
      // Read directly and without a null test, so a null here fails as a wrong type for a pattern.
      case 1: return read_pattern(r, out.value);
      case 2: return read_attributes(r, out.attributes);
      default: return read_comment(r, out.comment);
    }
  });
}

constexpr Field kParsedFields[] = {{"digest"}, {"messages"}, {"terms"}};

// ------------------------------------------------------------------ leaf walk

struct SpanCheck {
  std::string_view text;
  const SourceSpanText* bad = nullptr;

  bool operator()(const SourceSpanText& s) {
    // Once a leaf is recorded, later ones are ignored; without this a later misfit would replace
    // the first.
    if (bad) return false;
    // Offsets count bytes and must not cut a character in two. In `aé`, three bytes long, the
    // boundaries are 0, 1 and 3, so a span from 1 to 2 is bad although it ends within the text.
    if (s.end() > text.size() || !utf8::is_char_boundary(text, s.start()) || !utf8::is_char_boundary(text, s.end())) {
      bad = &s;
      return false;
    }
    return true;
  }
};

void visit_pattern(const fluent::Pattern& pattern, SpanCheck& check);
void visit_expression(const fluent::Expression& expression, SpanCheck& check);

void visit_call(const fluent::CallArguments& arguments, SpanCheck& check);

void visit_inline(const fluent::InlineExpression& expression, SpanCheck& check) {
  std::visit(
      [&](const auto& node) {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, fluent::StringLiteral> || std::is_same_v<T, fluent::NumberLiteral>) {
          // The result of the call is dropped here and in the rest of the walk; `check.bad`
          // carries the outcome.
          check(node.value);
        } else if constexpr (std::is_same_v<T, fluent::FunctionReference>) {
          check(node.id.name);
          visit_call(node.arguments, check);
        } else if constexpr (std::is_same_v<T, fluent::MessageReference>) {
          check(node.id.name);
          if (node.attribute) check(node.attribute->name);
        } else if constexpr (std::is_same_v<T, fluent::TermReference>) {
          check(node.id.name);
          if (node.attribute) check(node.attribute->name);
          if (node.arguments) visit_call(*node.arguments, check);
        } else if constexpr (std::is_same_v<T, fluent::VariableReference>) {
          check(node.id.name);
        } else {
          visit_expression(*node.expression, check);
        }
      },
      expression.value);
}

void visit_expression(const fluent::Expression& expression, SpanCheck& check) {
  const auto* select = std::get_if<fluent::SelectExpression>(&expression.value);
  if (!select) {
    visit_inline(std::get<fluent::InlineExpression>(expression.value), check);
    return;
  }
  visit_inline(select->selector, check);
  for (const fluent::Variant& variant : select->variants) {
    // The variant's key is a leaf as well, of either type, and is checked before the pattern under
    // it.
    if (const auto* id = std::get_if<fluent::Identifier>(&variant.key)) {
      check(id->name);
    } else {
      check(std::get<fluent::NumberLiteral>(variant.key).value);
    }
    visit_pattern(variant.value, check);
  }
}

void visit_call(const fluent::CallArguments& arguments, SpanCheck& check) {
  for (const fluent::InlineExpression& argument : arguments.positional) visit_inline(argument, check);
  for (const fluent::NamedArgument& argument : arguments.named) {
    check(argument.name.name);
    visit_inline(argument.value, check);
  }
}

void visit_pattern(const fluent::Pattern& pattern, SpanCheck& check) {
  for (const fluent::PatternElement& element : pattern.elements) {
    // Stops a long pattern early. Calls already under way above this one still finish their loops,
    // but SpanCheck no longer tests anything for them.
    if (check.bad) return;
    if (const auto* text = std::get_if<fluent::TextElement>(&element)) {
      check(text->value);
    } else {
      visit_expression(*std::get<fluent::Placeable>(element).expression, check);
    }
  }
}

template <class Node>
void visit_node(const Node& node, SpanCheck& check) {
  // Goes through the id, the value, the attributes and the comment, so the `first` bad leaf is
  // first in this order and not by its offset in the text.
  check(node.id.name);
  // The value is optional in a message and a plain pattern in a term, so the null test compiles
  // for the one only.
  if constexpr (std::is_same_v<Node, fluent::Message>) {
    if (node.value) visit_pattern(*node.value, check);
  } else {
    visit_pattern(node.value, check);
  }
  for (const fluent::Attribute& attribute : node.attributes) {
    check(attribute.id.name);
    visit_pattern(attribute.value, check);
  }
  if (node.comment) {
    for (const SourceSpanText& line : node.comment->content) check(line);
  }
}

}  // namespace

// Writes the members in the order of kMessageFields, with null for a missing value or comment, so
// all four keys are present.
void write_message(NestingWriter& out, const fluent::Message& message) {
  json::Writer& w = out.out();
  out.begin_object();
  w.plain_key("id");
  write_identifier(out, message.id);
  w.plain_key("value");
  if (message.value) {
    write_pattern(out, *message.value);
  } else {
    w.null();
  }
  w.plain_key("attributes");
  write_attributes(out, message.attributes);
  w.plain_key("comment");
  write_comment(out, message.comment);
  out.end_object();
}

// Like write_message, but a term has its value in place, so there is no null to write for it.
void write_term(NestingWriter& out, const fluent::Term& term) {
  json::Writer& w = out.out();
  out.begin_object();
  w.plain_key("id");
  write_identifier(out, term.id);
  w.plain_key("value");
  write_pattern(out, term.value);
  w.plain_key("attributes");
  write_attributes(out, term.attributes);
  w.plain_key("comment");
  write_comment(out, term.comment);
  out.end_object();
}

// Only the digest and the two maps are written. The arena that holds the nodes is a matter of
// memory and has no place in the JSON; read_parsed_catalog makes one when it needs to.
void write_parsed_catalog(NestingWriter& out, const ParsedCatalog& catalog) {
  json::Writer& w = out.out();
  out.begin_object();
  w.plain_key("digest");
  w.string(catalog.digest);
  w.plain_key("messages");
  out.begin_object();
  for (const auto& [id, message] : catalog.messages) {
    w.key(id);
    write_message(out, message);
  }
  out.end_object();
  w.plain_key("terms");
  out.begin_object();
  for (const auto& [id, term] : catalog.terms) {
    w.key(id);
    write_term(out, term);
  }
  out.end_object();
  out.end_object();
}

void write_parsed_catalog(json::Writer& out, const ParsedCatalog& catalog) {
  // Starts a NestingWriter of its own at 0. Code that already holds one while writing a larger
  // tree calls the other overload with it.
  NestingWriter nesting(out, 0);
  write_parsed_catalog(nesting, catalog);
}

namespace {

// Like read_keyed_map (the last of equal keys stays), but collected and
// sorted once, so that keys in any order cost n log n.
template <class Node, class ReadNode>
bool read_node_map(json::Reader& reader, SortedMap<Node>& out, ReadNode&& read_node) {
  json::MapReader map(reader);
  if (!map.begin()) return false;
  std::vector<typename SortedMap<Node>::value_type> items;
  std::string key;
  while (map.next(key)) {
    // A new node for each key, so an optional member left out of one record cannot keep a value
    // from the record before.
    Node value{};
    if (!read_node(value)) return false;
    items.emplace_back(std::move(key), std::move(value));
  }
  if (!map.finish()) return false;
  // The map is replaced in one step after the last entry, so a failure leaves it as it was. The
  // nodes of `items` refer to lists in the arena, and moving them does not move those lists.
  out.assign(std::move(items));
  return true;
}

}  // namespace

bool read_message_map(json::Reader& reader, fluent::NodeArena& nodes, SortedMap<fluent::Message>& out) {
  // Must be alive during the whole map, since each node list below goes through t_nodes. The
  // messages in `out` refer to `nodes`, so the caller has to keep that arena for as long as it
  // uses them.
  const ReadingInto into(nodes);
  return read_node_map(reader, out, [&](fluent::Message& m) { return read_message(reader, m); });
}

bool read_term_map(json::Reader& reader, fluent::NodeArena& nodes, SortedMap<fluent::Term>& out) {
  const ReadingInto into(nodes);
  return read_node_map(reader, out, [&](fluent::Term& t) { return read_term(reader, t); });
}

bool read_parsed_catalog(json::Reader& reader, ParsedCatalog& out) {
  // An arena the catalog already has is kept and added to; otherwise a new one is made. Either way
  // it belongs to the catalog, so the nodes stay valid along with it.
  if (!out.nodes) out.nodes = std::make_shared<fluent::NodeArena>();
  // The members may come in any order. The digest is only stored here, not compared with anything,
  // and both maps share the one arena.
  return read_tree_record(reader, "ParsedCatalog", kParsedFields, [&](std::size_t f) {
    if (f == 0) return reader.read_string(out.digest);
    if (f == 1) return read_message_map(reader, *out.nodes, out.messages);
    return read_term_map(reader, *out.nodes, out.terms);
  });
}

const fluent::SourceSpanText* first_span_outside(const ParsedCatalog& catalog, std::string_view text) {
  // Goes through messages before terms and stops after the entry with the first misfit. The
  // pointer returned leads into `catalog`, so it is good only while the catalog and its nodes stay
  // in place; null means that all leaves fit `text`.
  SpanCheck check{text};
  for (const auto& entry : catalog.messages) {
    visit_node(entry.second, check);
    if (check.bad) return check.bad;
  }
  for (const auto& entry : catalog.terms) {
    visit_node(entry.second, check);
    if (check.bad) return check.bad;
  }
  return nullptr;
}

}  // namespace velto::i18n
