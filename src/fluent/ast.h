// The Fluent source tree: plain values whose string leaves are SourceSpanText
// ranges of the parsed text. Copying a tree shares the source buffer.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "fluent/source_span.h"

namespace velto::fluent {

// A heap slot with value semantics, for the recursive nodes. A default
// one is empty until assigned (the parser always fills it), so default
// nodes cost no allocation.
template <class T>
class Box {
 public:
  Box() = default;
  Box(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }

 private:
  std::unique_ptr<T> p_;
};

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
  std::vector<InlineExpression> positional;
  std::vector<NamedArgument> named;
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
  std::optional<CallArguments> arguments;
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
  std::vector<PatternElement> elements;
};

using VariantKey = std::variant<Identifier, NumberLiteral>;

struct Variant {
  VariantKey key;
  Pattern value;
  bool is_default = false;
};

struct SelectExpression {
  InlineExpression selector;
  std::vector<Variant> variants;
};

struct Expression {
  std::variant<SelectExpression, InlineExpression> value;
};

struct Comment {
  std::vector<SourceSpanText> content;  // one leaf per line
};

struct GroupComment {
  std::vector<SourceSpanText> content;
};

struct ResourceComment {
  std::vector<SourceSpanText> content;
};

struct Attribute {
  Identifier id;
  Pattern value;
};

struct Message {
  Identifier id;
  std::optional<Pattern> value;
  std::vector<Attribute> attributes;
  std::optional<Comment> comment;
};

struct Term {
  Identifier id;  // without the hyphen
  Pattern value;
  std::vector<Attribute> attributes;
  std::optional<Comment> comment;
};

struct Junk {
  SourceSpanText content;
};

using Entry = std::variant<Message, Term, Comment, GroupComment, ResourceComment, Junk>;

struct Resource {
  std::vector<Entry> body;
};

}  // namespace velto::fluent
