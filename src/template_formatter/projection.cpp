/*
 * Compares contract projections, frees them, and builds and words the errors of projection steps.
 * Equality runs on a list of body pairs: a shallow comparison checks one pair and adds the bodies
 * nested directly below it, until a difference turns up or the list is empty. Destruction does the
 * same with owned bodies, detaching each level before its parent dies. The comparisons of single
 * values, attributes, tags, nodes and items check their own fields and enter that list as soon as
 * they reach a body, so their call depth is fixed.
 */
#include "template_formatter/projection.h"

#include <new>
#include <string>

namespace velto::template_formatter {

namespace {

// Moves every body nested one level below `body` (node bodies, and the
// bodies of templates inside attribute values) into `pending`.
void detach_nested(BodyProjection& body, std::vector<BodyProjection>& pending) {
  // Only nodes own bodies, directly or through template values of their attributes. A body of
  // texts, expressions and comments adds nothing, which is what ends the destructor's loop.
  for (ItemProjection& item : body.items) {
    NodeProjection* node = item.node();
    if (!node) continue;
    for (AttrProjection& attr : node->start_tag.attrs) {
      // The document object stays with its node, holding an emptied body; its comments are freed
      // along with it.
      if (auto* t = std::get_if<TemplateValue>(&attr.value.v); t && t->document)
        pending.push_back(std::move(t->document->body));
    }
    if (node->body) {
      // If growing the list throws, the body has not been moved yet and still belongs to its node,
      // so nothing is lost.
      pending.push_back(std::move(*node->body));
      // Moving out of an optional leaves it engaged around an emptied body; the reset drops that
      // shell.
      node->body.reset();
    }
  }
}

using BodyPair = std::pair<const BodyProjection*, const BodyProjection*>;

// Compares everything but nested bodies, which go onto `work`.
class ShallowComparer {
 public:
  // Holds the caller's list by reference, so the list must outlive the comparer. The pointers put
  // on it lead into the compared projections, which must stay unmoved meanwhile.
  explicit ShallowComparer(std::vector<BodyPair>& work) : work_(work) {}

  // True means equal so far: the verdict holds only once the pairs added to the list have been
  // compared too.
  bool body(const BodyProjection& a, const BodyProjection& b) {
    // The item counts must agree before the loop, which indexes b by a's count.
    if (a.gaps != b.gaps || a.items.size() != b.items.size()) return false;
    for (std::size_t i = 0; i < a.items.size(); ++i)
      if (!item(a.items[i], b.items[i])) return false;
    return true;
  }

 private:
  bool item(const ItemProjection& a, const ItemProjection& b) {
    // Kinds are variant indexes, so equal indexes make each std::get on b below as valid as the
    // one on a.
    if (a.v.index() != b.v.index()) return false;
    switch (a.kind()) {
      case ItemProjection::Kind::Node: return node(*a.node(), *b.node());
      case ItemProjection::Kind::Expr: return std::get<ExprItem>(a.v) == std::get<ExprItem>(b.v);
      case ItemProjection::Kind::Text: return std::get<TextItem>(a.v) == std::get<TextItem>(b.v);
      case ItemProjection::Kind::TemplateComment:
        return std::get<TemplateCommentItem>(a.v) == std::get<TemplateCommentItem>(b.v);
    }
    // Reached when both variants are valueless: their indexes agree but match no kind, and they
    // count as different.
    return false;
  }

  bool node(const NodeProjection& a, const NodeProjection& b) {
    if (!start_tag(a.start_tag, b.start_tag) || a.end_tag != b.end_tag) return false;
    // A node without a body differs from one with an empty body. Past this test, a body in a
    // implies one in b, so both may be dereferenced.
    if (a.body.has_value() != b.body.has_value()) return false;
    if (a.body) work_.emplace_back(&*a.body, &*b.body);
    return true;
  }

  bool start_tag(const StartTagProjection& a, const StartTagProjection& b) {
    // The item order catches what the attributes alone miss: a comment moved from before an
    // attribute to after it leaves the attributes equal but turns Comment, Attr into Attr,
    // Comment.
    if (a.name != b.name || a.is_self_closing != b.is_self_closing || a.item_order != b.item_order ||
        a.attrs.size() != b.attrs.size())
      return false;
    for (std::size_t i = 0; i < a.attrs.size(); ++i) {
      const AttrProjection& x = a.attrs[i];
      const AttrProjection& y = b.attrs[i];
      // The quote character counts: a value going from single to double quotes, or from quoted to
      // unquoted, is a difference.
      if (x.key != y.key || x.kind != y.kind || x.quote_char != y.quote_char || !value(x.value, y.value)) return false;
    }
    return true;
  }

  bool value(const ValueProjection& a, const ValueProjection& b) {
    if (a.v.index() != b.v.index()) return false;
    switch (a.kind()) {
      case ValueProjection::Kind::None: return true;
      case ValueProjection::Kind::Exact: return std::get<ExactValue>(a.v) == std::get<ExactValue>(b.v);
      case ValueProjection::Kind::Template: {
        const TemplateValue& x = std::get<TemplateValue>(a.v);
        const TemplateValue& y = std::get<TemplateValue>(b.v);
        if (x.prefix != y.prefix || x.suffix != y.suffix) return false;
        // Two missing documents are equal, one missing is a difference; past this line both can be
        // dereferenced.
        if (!x.document || !y.document) return !x.document && !y.document;
        if (x.document->comments != y.document->comments) return false;
        // The nested body is queued rather than compared here, so templates within attribute
        // values add no call depth.
        work_.emplace_back(&x.document->body, &y.document->body);
        return true;
      }
      case ValueProjection::Kind::Python: return std::get<PythonValue>(a.v) == std::get<PythonValue>(b.v);
      case ValueProjection::Kind::FillData: return std::get<FillDataValue>(a.v) == std::get<FillDataValue>(b.v);
    }
    return false;
  }

  std::vector<BodyPair>& work_;
};

// For an element a holding an empty element b, the root pair queues the bodies of a, those queue
// the bodies of b, and the third round queues nothing: three rounds, never more than one pair
// waiting. The order of rounds does not affect the answer.
bool equal_bodies(std::vector<BodyPair> work) {
  ShallowComparer shallow(work);
  while (!work.empty()) {
    // Copied before the pop, since the comparison appends to this same list and may reallocate it.
    BodyPair next = work.back();
    work.pop_back();
    if (!shallow.body(*next.first, *next.second)) return false;
  }
  return true;
}

}  // namespace

// These members are defined here because the header declares the body while its item type is still
// incomplete, and the vector of items needs the full type.
BodyProjection::BodyProjection() = default;
BodyProjection::BodyProjection(BodyProjection&&) noexcept = default;
BodyProjection& BodyProjection::operator=(BodyProjection&& other) noexcept {
  if (this != &other) {
    // The previous contents live in `old` until both lists have been taken, so `other` may be a
    // body nested inside this one. They are then released by the destructor below.
    BodyProjection old(std::move(*this));
    items = std::move(other.items);
    gaps = std::move(other.gaps);
  }
  return *this;
}

BodyProjection::~BodyProjection() {
  // Each body taken off the list has had its own nested bodies detached
  // first, so its destructor finds nothing below it. Without memory for the
  // list, what is left goes the recursive way: a destructor must not throw,
  // and the nesting is bounded by the parser's.
  try {
    std::vector<BodyProjection> pending;
    detach_nested(*this, pending);
    while (!pending.empty()) {
      // Moved out before the pop, because detaching appends to `pending` and could invalidate a
      // reference into it. With two sibling nodes each holding one nested body, the list goes 2,
      // 1, 2, 1, 0 through its pops and pushes or similar, never above the bodies still waiting.
      BodyProjection next = std::move(pending.back());
      pending.pop_back();
      detach_nested(next, pending);
    }
  } catch (const std::bad_alloc&) {
  }
}

bool operator==(const BodyProjection& a, const BodyProjection& b) { return equal_bodies({{&a, &b}}); }

// Comments are compared first, so a difference there spares the walk of the body.
bool operator==(const DocumentProjection& a, const DocumentProjection& b) {
  return a.comments == b.comments && a.body == b.body;
}

// Repeats the rules of ShallowComparer::value for a value compared on its own. The two must agree:
// a field or kind added to one is needed in the other, as with the attribute, start tag, node and
// item comparisons below.
bool operator==(const ValueProjection& a, const ValueProjection& b) {
  if (a.v.index() != b.v.index()) return false;
  if (a.kind() != ValueProjection::Kind::Template) {
    switch (a.kind()) {
      case ValueProjection::Kind::None: return true;
      case ValueProjection::Kind::Exact: return std::get<ExactValue>(a.v) == std::get<ExactValue>(b.v);
      case ValueProjection::Kind::Python: return std::get<PythonValue>(a.v) == std::get<PythonValue>(b.v);
      case ValueProjection::Kind::FillData: return std::get<FillDataValue>(a.v) == std::get<FillDataValue>(b.v);
      default: return false;
    }
  }
  const TemplateValue& tx = std::get<TemplateValue>(a.v);
  const TemplateValue& ty = std::get<TemplateValue>(b.v);
  if (tx.prefix != ty.prefix || tx.suffix != ty.suffix) return false;
  if (!tx.document || !ty.document) return !tx.document && !ty.document;
  // Goes through the document comparison into a fresh list of pairs; templates nested deeper are
  // queued there and do not come back to this operator.
  return *tx.document == *ty.document;
}

bool operator==(const AttrProjection& a, const AttrProjection& b) {
  return a.key == b.key && a.kind == b.kind && a.quote_char == b.quote_char && a.value == b.value;
}

bool operator==(const StartTagProjection& a, const StartTagProjection& b) {
  return a.name == b.name && a.attrs == b.attrs && a.item_order == b.item_order &&
         a.is_self_closing == b.is_self_closing;
}

// The start tag comparison may run one list per template value, and the body one more, each
// finished before the next begins.
bool operator==(const NodeProjection& a, const NodeProjection& b) {
  if (!(a.start_tag == b.start_tag) || a.end_tag != b.end_tag || a.body.has_value() != b.body.has_value()) return false;
  return !a.body || *a.body == *b.body;
}

bool operator==(const ItemProjection& a, const ItemProjection& b) {
  if (a.v.index() != b.v.index()) return false;
  if (a.kind() == ItemProjection::Kind::Node) return *a.node() == *b.node();
  switch (a.kind()) {
    case ItemProjection::Kind::Expr: return std::get<ExprItem>(a.v) == std::get<ExprItem>(b.v);
    case ItemProjection::Kind::Text: return std::get<TextItem>(a.v) == std::get<TextItem>(b.v);
    case ItemProjection::Kind::TemplateComment:
      return std::get<TemplateCommentItem>(a.v) == std::get<TemplateCommentItem>(b.v);
    default: return false;
  }
}

ProjectionError ProjectionError::parse_failed(std::string message) {
  ProjectionError e;
  e.kind = Kind::ParseFailed;
  e.message = std::move(message);
  return e;
}

// The label is copied, so the error may outlive the text the view refers to. Each of these makers
// fills just the fields that display() reads for its kind.
ProjectionError ProjectionError::invalid_span(std::string_view label, std::uint64_t start, std::uint64_t end,
                                              std::uint64_t source_length) {
  ProjectionError e;
  e.kind = Kind::InvalidSpan;
  e.label = std::string(label);
  e.start = start;
  e.end = end;
  e.source_length = source_length;
  return e;
}

ProjectionError ProjectionError::span_mismatch(std::string_view label, std::uint64_t start, std::uint64_t end) {
  ProjectionError e;
  e.kind = Kind::SpanMismatch;
  e.label = std::string(label);
  e.start = start;
  e.end = end;
  return e;
}

// The single offset is kept in `start`; `end` stays 0 and is not displayed.
ProjectionError ProjectionError::body_items_overlap(std::uint64_t offset) {
  ProjectionError e;
  e.kind = Kind::BodyItemsOverlap;
  e.start = offset;
  return e;
}

ProjectionError ProjectionError::unclaimed_gap(std::uint64_t start, std::uint64_t end) {
  ProjectionError e;
  e.kind = Kind::UnclaimedGap;
  e.start = start;
  e.end = end;
  return e;
}

ProjectionError ProjectionError::changed(std::string before, std::string after) {
  ProjectionError e;
  e.kind = Kind::Changed;
  e.before = std::move(before);
  e.after = std::move(after);
  return e;
}

ProjectionError ProjectionError::python_projection_failed(std::string_view label, std::string message) {
  ProjectionError e;
  e.kind = Kind::PythonProjectionFailed;
  e.label = std::string(label);
  e.message = std::move(message);
  return e;
}

std::string ProjectionError::display() const {
  using std::to_string;
  switch (kind) {
    case Kind::ParseFailed: return "Velto parse failed while building the formatter contract projection: " + message;
    case Kind::InvalidSpan:
      return "invalid " + label + " span " + to_string(start) + ".." + to_string(end) + " for a " +
             to_string(source_length) + "-byte source";
    case Kind::SpanMismatch:
      return label + " span " + to_string(start) + ".." + to_string(end) + " does not match its token content";
    case Kind::BodyItemsOverlap: return "body items overlap or are out of order at byte " + to_string(start);
    case Kind::UnclaimedGap:
      return "unclaimed non-whitespace source in body gap " + to_string(start) + ".." + to_string(end);
    case Kind::Changed: return "formatter contract projection changed\nbefore: " + before + "\nafter: " + after;
    case Kind::PythonProjectionFailed: return "Python projection failed for " + label + ": " + message;
  }
  // Reached only when `kind` holds a value outside the enumerators.
  return message;
}

}  // namespace velto::template_formatter
