// The Fluent source tree: plain values whose string leaves are SourceSpanText
// ranges of the parsed text. Copying a tree shares the source buffer. Nodes
// are kept small (rare parts boxed) since a parsed catalog is cached whole.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "fluent/source_span.h"

namespace velto::fluent {

// Like std::optional, but the value lives on the heap: for a rare part that
// would otherwise widen every node of its variant.
template <class T>
class OptionalBox {
 public:
  OptionalBox() = default;
  OptionalBox(std::nullopt_t) {}
  OptionalBox(T value) : p_(std::make_unique<T>(std::move(value))) {}
  OptionalBox(const OptionalBox& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
  OptionalBox(OptionalBox&&) noexcept = default;
  OptionalBox& operator=(const OptionalBox& other) {
    if (this != &other) p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
    return *this;
  }
  OptionalBox& operator=(OptionalBox&&) noexcept = default;
  OptionalBox& operator=(std::nullopt_t) {
    p_.reset();
    return *this;
  }
  explicit operator bool() const { return p_ != nullptr; }
  bool has_value() const { return p_ != nullptr; }
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }
  void reset() { p_.reset(); }
  template <class... Args>
  T& emplace(Args&&... args) {
    p_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *p_;
  }

 private:
  std::unique_ptr<T> p_;
};

// A heap slot with value semantics, for the recursive nodes. A default
// one is empty until assigned (the parser always fills it), so default
// nodes cost no allocation.
template <class T>
class Box : public OptionalBox<T> {
 public:
  using OptionalBox<T>::OptionalBox;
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
