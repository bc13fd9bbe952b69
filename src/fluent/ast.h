// The Fluent source tree: plain values whose string leaves are SourceSpanText
// ranges of the parsed text. Lists and boxed parts live in the NodeArena of
// the tree (Resource::nodes), which whoever keeps nodes keeps with them.
// Nodes are kept small (rare parts boxed) since a parsed catalog is cached
// whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "fluent/node_arena.h"
#include "fluent/source_span.h"

namespace velto::fluent {

struct Identifier {
  SourceSpanText name;
};

struct StringLiteral {
  SourceSpanText value;  // raw text between the quotes, escapes as written
};

struct NumberLiteral {
  SourceSpanText value;
};

struct InlineExpression;
struct NamedArgument;
struct Expression;

struct CallArguments {
  NodeList<InlineExpression> positional;
  NodeList<NamedArgument> named;
};

struct Placeable {
  Box<Expression> expression;
};

struct FunctionReference {
  Identifier id;
  CallArguments arguments;
};

struct MessageReference {
  Identifier id;
  std::optional<Identifier> attribute;
};

struct TermReference {
  Identifier id;  // without the hyphen
  std::optional<Identifier> attribute;
  OptionalBox<CallArguments> arguments;  // rare: boxed to keep every inline expression small
};

struct VariableReference {
  Identifier id;  // without the dollar sign
};

struct InlineExpression {
  std::variant<StringLiteral, NumberLiteral, FunctionReference, MessageReference, TermReference, VariableReference,
               Placeable>
      value;
};

struct NamedArgument {
  Identifier name;
  InlineExpression value;
};

struct TextElement {
  SourceSpanText value;
};

using PatternElement = std::variant<TextElement, Placeable>;

struct Pattern {
  NodeList<PatternElement> elements;
};

using VariantKey = std::variant<Identifier, NumberLiteral>;

struct Variant {
  VariantKey key;
  Pattern value;
  bool is_default = false;
};

struct SelectExpression {
  InlineExpression selector;
  NodeList<Variant> variants;
};

struct Expression {
  std::variant<SelectExpression, InlineExpression> value;
};

struct Comment {
  NodeList<SourceSpanText> content;  // one leaf per line
};

struct GroupComment {
  NodeList<SourceSpanText> content;
};

struct ResourceComment {
  NodeList<SourceSpanText> content;
};

struct Attribute {
  Identifier id;
  Pattern value;
};

// A message's or term's attributes in source order, found by name in
// logarithmic time once there are many (a form may give one message
// thousands): each lookup is then no scan of them all.
class AttributeList : public NodeList<Attribute> {
 public:
  AttributeList() = default;
  // `by_name`: the positions of the list ordered by name, then position;
  // null for a short list, which is scanned.
  AttributeList(NodeList<Attribute> list, const std::uint32_t* by_name)
      : NodeList<Attribute>(list), by_name_(by_name) {}

  // The first attribute of that name in source order, or null.
  const Attribute* find(std::string_view name) const;

 private:
  const std::uint32_t* by_name_ = nullptr;
};

// The list with its index (when it is long enough to need one) in the arena.
AttributeList index_attributes(NodeArena& nodes, NodeList<Attribute> list);

struct Message {
  Identifier id;
  std::optional<Pattern> value;
  AttributeList attributes;
  std::optional<Comment> comment;
};

struct Term {
  Identifier id;  // without the hyphen
  Pattern value;
  AttributeList attributes;
  std::optional<Comment> comment;
};

struct Junk {
  SourceSpanText content;
};

using Entry = std::variant<Message, Term, Comment, GroupComment, ResourceComment, Junk>;

struct Resource {
  std::vector<Entry> body;
  std::shared_ptr<NodeArena> nodes;  // where the entries' lists and boxes live
};

}  // namespace velto::fluent
