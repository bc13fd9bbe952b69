// The contract projection: a layout-free value built from a template. What
// the formatter may change (layout white space, the white space inside start
// tags, the layout of Python code) is left out or normalised; everything else
// stays, mostly verbatim. Verification requires the projections of input and
// output to be equal.
//
// Projections nest as deep as the template (a node's body, a template inside
// an attribute value); equality and destruction walk them with explicit
// stacks, so no nesting depth can exhaust the call stack.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "template_parser/ast.h"
#include "text/result.h"

namespace velto::template_formatter {

using template_parser::HtmlAttrKind;

struct ItemProjection;
struct DocumentProjection;

// `Structural`: white space whose amount and kind are free; `Exact`: the gap
// verbatim (possibly empty). Two Structural gaps are equal whatever they
// stood for; Structural never equals Exact.
struct GapProjection {
  enum class Kind : std::uint8_t { Structural = 0, Exact = 1 };
  Kind kind = Kind::Structural;
  std::string text;  // Exact only

  static GapProjection structural() { return {}; }
  static GapProjection exact(std::string text) { return {Kind::Exact, std::move(text)}; }
  friend bool operator==(const GapProjection& a, const GapProjection& b) {
    return a.kind == b.kind && (a.kind == Kind::Structural || a.text == b.text);
  }
};

// The elements and template comments of one element list, and the gaps
// around them: always one more gap than items.
struct BodyProjection {
  std::vector<ItemProjection> items;
  std::vector<GapProjection> gaps;

  BodyProjection();
  BodyProjection(BodyProjection&&) noexcept;
  BodyProjection& operator=(BodyProjection&&) noexcept;
  ~BodyProjection();  // releases nested bodies one by one, not recursively
};
bool operator==(const BodyProjection& a, const BodyProjection& b);

enum class CommentProjectionKind : std::uint8_t { Template = 0, Html = 1, Python = 2 };

struct CommentProjection {
  CommentProjectionKind kind = CommentProjectionKind::Template;
  std::string content;  // Template, Html: verbatim; Python: after '#', trimmed
  friend bool operator==(const CommentProjection&, const CommentProjection&) = default;
};

struct DocumentProjection {
  BodyProjection body;
  std::vector<CommentProjection> comments;  // sorted by kind, then content bytes
};
bool operator==(const DocumentProjection& a, const DocumentProjection& b);

// A template-kind value: the text around the nested template, verbatim, and
// the nested template's own projection.
struct TemplateValue {
  std::string prefix;
  std::unique_ptr<DocumentProjection> document;  // never null
  std::string suffix;
};

// A Python fragment: the one-line text of its layout-free comparable form,
// and one anchor text per comment.
struct PythonValue {
  std::string syntax;
  std::vector<std::string> comments;
  friend bool operator==(const PythonValue&, const PythonValue&) = default;
};

struct FillDataValue {
  std::optional<std::string> whole;
  std::vector<std::pair<std::string, std::string>> fields;  // (source, target)
  std::optional<std::string> rest;
  friend bool operator==(const FillDataValue&, const FillDataValue&) = default;
};

struct ExactValue {
  std::string text;
  friend bool operator==(const ExactValue&, const ExactValue&) = default;
};

// Alternatives in the order None, Exact, Template, Python, FillData.
struct ValueProjection {
  enum class Kind : std::uint8_t { None = 0, Exact = 1, Template = 2, Python = 3, FillData = 4 };
  std::variant<std::monostate, ExactValue, TemplateValue, PythonValue, FillDataValue> v;
  Kind kind() const { return static_cast<Kind>(v.index()); }
};
bool operator==(const ValueProjection& a, const ValueProjection& b);

struct AttrProjection {
  std::string key;
  HtmlAttrKind kind = HtmlAttrKind::Static;
  std::optional<char32_t> quote_char;
  ValueProjection value;
};
bool operator==(const AttrProjection& a, const AttrProjection& b);

// An attribute (its key as written) or a start-tag comment (verbatim).
struct ItemOrderEntry {
  enum class Kind : std::uint8_t { Attr = 0, Comment = 1 };
  Kind kind = Kind::Attr;
  std::string text;
  friend bool operator==(const ItemOrderEntry&, const ItemOrderEntry&) = default;
};

struct StartTagProjection {
  std::string name;
  std::vector<AttrProjection> attrs;
  std::vector<ItemOrderEntry> item_order;
  bool is_self_closing = false;
};
bool operator==(const StartTagProjection& a, const StartTagProjection& b);

struct EndTagProjection {
  std::string name;
  std::string source;  // the whole end tag, verbatim
  std::vector<std::string> comments;
  friend bool operator==(const EndTagProjection&, const EndTagProjection&) = default;
};

struct NodeProjection {
  StartTagProjection start_tag;
  std::optional<EndTagProjection> end_tag;  // absent for a self-closing node
  std::optional<BodyProjection> body;       // absent for a self-closing node
};
bool operator==(const NodeProjection& a, const NodeProjection& b);

struct ExprItem {
  std::string text;  // one-line rendering of the expression's Python value
  friend bool operator==(const ExprItem&, const ExprItem&) = default;
};
struct TextItem {
  std::string text;
  friend bool operator==(const TextItem&, const TextItem&) = default;
};
struct TemplateCommentItem {
  std::string text;
  friend bool operator==(const TemplateCommentItem&, const TemplateCommentItem&) = default;
};

// Alternatives in the order Node, Expr, Text, TemplateComment. A node is
// held out of line: a list of items takes the room of its largest kind, and
// most items are texts and expressions.
struct ItemProjection {
  enum class Kind : std::uint8_t { Node = 0, Expr = 1, Text = 2, TemplateComment = 3 };
  std::variant<std::unique_ptr<NodeProjection>, ExprItem, TextItem, TemplateCommentItem> v;

  ItemProjection(NodeProjection node) : v(std::make_unique<NodeProjection>(std::move(node))) {}  // NOLINT
  ItemProjection(ExprItem item) : v(std::move(item)) {}                                          // NOLINT
  ItemProjection(TextItem item) : v(std::move(item)) {}                                          // NOLINT
  ItemProjection(TemplateCommentItem item) : v(std::move(item)) {}                               // NOLINT

  Kind kind() const { return static_cast<Kind>(v.index()); }
  // The node, or null when the item is of another kind.
  const NodeProjection* node() const {
    const auto* boxed = std::get_if<0>(&v);
    return boxed ? boxed->get() : nullptr;
  }
  NodeProjection* node() {
    auto* boxed = std::get_if<0>(&v);
    return boxed ? boxed->get() : nullptr;
  }
};
bool operator==(const ItemProjection& a, const ItemProjection& b);

// Why a projection cannot be built, or why two differ.
struct ProjectionError {
  enum class Kind : std::uint8_t {
    ParseFailed = 0,
    InvalidSpan = 1,
    SpanMismatch = 2,
    BodyItemsOverlap = 3,
    UnclaimedGap = 4,
    Changed = 5,
    PythonProjectionFailed = 6,
  };
  Kind kind = Kind::ParseFailed;
  std::string label;        // InvalidSpan, SpanMismatch, PythonProjectionFailed
  std::string message;      // ParseFailed, PythonProjectionFailed
  std::string before;       // Changed
  std::string after;        // Changed
  std::uint64_t start = 0;  // InvalidSpan, SpanMismatch, UnclaimedGap; the offset of BodyItemsOverlap
  std::uint64_t end = 0;
  std::uint64_t source_length = 0;  // InvalidSpan

  static ProjectionError parse_failed(std::string message);
  static ProjectionError invalid_span(std::string_view label, std::uint64_t start, std::uint64_t end,
                                      std::uint64_t source_length);
  static ProjectionError span_mismatch(std::string_view label, std::uint64_t start, std::uint64_t end);
  static ProjectionError body_items_overlap(std::uint64_t offset);
  static ProjectionError unclaimed_gap(std::uint64_t start, std::uint64_t end);
  static ProjectionError changed(std::string before, std::string after);
  static ProjectionError python_projection_failed(std::string_view label, std::string message);

  std::string display() const;
};

// A projection step's value or the first error met.
template <class T>
using ProjectionResult = velto::Result<T, ProjectionError>;

}  // namespace velto::template_formatter
