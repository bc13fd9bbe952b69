#include "template_formatter/document_projection.h"

#include <algorithm>
#include <span>
#include <tuple>
#include <variant>

#include "platform/large_stack.h"
#include "template_formatter/formatter_error.h"
#include "template_formatter/projection_render.h"
#include "template_formatter/projection_spans.h"
#include "template_formatter/python_projection.h"
#include "template_formatter/source_checks.h"
#include "template_formatter/source_text.h"
#include "template_formatter/tag_projection.h"
#include "template_parser/parser/build_template.h"
#include "template_parser/stack_need.h"
#include "text/white_space.h"

namespace velto::template_formatter {

namespace {

using template_parser::Comment;
using template_parser::NodeSelfClosing;
using template_parser::NodeWithBody;
using template_parser::Template;
using template_parser::TemplateElement;

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool is_template_comment(const Comment& c) { return starts_with(c.token.content, "{#"); }

// The template comments ({# ... #}) of a template, each span and text once,
// by start and end. A body finds its own comments without visiting those
// nested inside its elements: the ones that start in its gaps, and (only
// for trees whose spans disagree) the ones that start inside an element but
// end past it, found through a segment tree of ends.
class TemplateCommentIndex {
 public:
  explicit TemplateCommentIndex(std::span<const Comment> comments) {
    for (const Comment& c : comments)
      if (is_template_comment(c)) sorted_.push_back(&c);
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const Comment* a, const Comment* b) {
      return std::tie(a->token.start_index, a->token.end_index) < std::tie(b->token.start_index, b->token.end_index);
    });
    // Of equal spans with equal text, the first in list order stays.
    std::vector<const Comment*> unique;
    unique.reserve(sorted_.size());
    for (std::size_t i = 0; i < sorted_.size(); ++i) {
      const Comment* c = sorted_[i];
      bool seen = false;
      for (std::size_t j = unique.size(); j-- > 0;) {
        const Comment* u = unique[j];
        if (u->token.start_index != c->token.start_index || u->token.end_index != c->token.end_index) break;
        if (u->token.content == c->token.content) seen = true;
      }
      if (!seen) unique.push_back(c);
    }
    sorted_ = std::move(unique);
    cap_ = 1;
    while (cap_ < sorted_.size()) cap_ *= 2;
    max_end_.assign(2 * cap_, 0);
    for (std::size_t i = 0; i < sorted_.size(); ++i) max_end_[cap_ + i] = sorted_[i]->token.end_index + 1;
    for (std::size_t i = cap_; i-- > 1;) max_end_[i] = std::max(max_end_[2 * i], max_end_[2 * i + 1]);
  }

  const Comment& at(std::size_t i) const { return *sorted_[i]; }

  // Indices [a, b) of the comments whose start lies in [lo, hi); those
  // before `from` all start before `lo`. A body asks in order of place,
  // each time from where the last answer ended, and most of its elements
  // hold no comment: the search gallops from `from`.
  std::pair<std::size_t, std::size_t> starting_in(std::uint64_t lo, std::uint64_t hi, std::size_t from = 0) const {
    const std::size_t a = first_starting_at(lo, from);
    return {a, first_starting_at(hi, a)};
  }

  // Appends the indices in [a, b) whose end is past `limit`, ascending.
  void ending_after(std::size_t a, std::size_t b, std::uint64_t limit, std::vector<std::size_t>& out) const {
    if (a >= b) return;
    struct Visit {
      std::size_t node, lo, hi;
    };
    std::vector<Visit> stack{{1, 0, cap_}};
    while (!stack.empty()) {
      const Visit v = stack.back();
      stack.pop_back();
      if (v.hi <= a || v.lo >= b || max_end_[v.node] <= limit + 1) continue;
      if (v.hi - v.lo == 1) {
        out.push_back(v.lo);
        continue;
      }
      const std::size_t mid = (v.lo + v.hi) / 2;
      stack.push_back({2 * v.node + 1, mid, v.hi});
      stack.push_back({2 * v.node, v.lo, mid});
    }
  }

 private:
  // The first index from `from` on whose comment starts at or after `v`.
  std::size_t first_starting_at(std::uint64_t v, std::size_t from) const {
    const std::size_t n = sorted_.size();
    std::size_t lo = from, hi = from, step = 1;
    while (hi < n && sorted_[hi]->token.start_index < v) {
      lo = hi + 1;
      hi = lo + step;
      step *= 2;
    }
    const auto first = sorted_.begin() + static_cast<std::ptrdiff_t>(lo);
    const auto last = sorted_.begin() + static_cast<std::ptrdiff_t>(std::min(hi, n));
    return static_cast<std::size_t>(
        std::lower_bound(first, last, v, [](const Comment* c, std::uint64_t x) { return c->token.start_index < x; }) -
        sorted_.begin());
  }

  std::vector<const Comment*> sorted_;
  std::vector<std::uint64_t> max_end_;  // end + 1, so that 0 marks an empty leaf
  std::size_t cap_ = 1;
};

// Where an item of a body lies, and the layout classes of its two sides.
struct ItemPlace {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  LayoutClass leading = LayoutClass::Neutral;
  LayoutClass trailing = LayoutClass::Neutral;
};

Span element_span(const TemplateElement& element) {
  switch (element.kind()) {
    case TemplateElement::Kind::Node: {
      const auto& node = element.as_node();
      if (const auto* b = std::get_if<NodeWithBody>(&node.v))
        return {b->start_tag.token.start_index, b->end_tag.token.end_index};
      const auto& s = std::get<NodeSelfClosing>(node.v);
      return {s.start_tag.token.start_index, s.start_tag.token.end_index};
    }
    case TemplateElement::Kind::Expr: {
      const auto& t = element.as_expr().token;
      return {t.start_index, t.end_index};
    }
    case TemplateElement::Kind::Text: {
      const auto& t = element.as_text().token;
      return {t.start_index, t.end_index};
    }
  }
  return {};
}

// Whether white space between two items is free, by the classes of the
// nearest content items on each side.
bool is_structural_candidate(ContainerClass context, std::optional<LayoutClass> before,
                             std::optional<LayoutClass> after, bool empty_gap) {
  const auto block = [](std::optional<LayoutClass> c) { return c && *c == LayoutClass::Block; };
  switch (context) {
    case ContainerClass::Inline:
    case ContainerClass::Raw: return false;
    case ContainerClass::Block:
      if (!before) return block(after);
      if (!after) return block(before);
      return block(before) && block(after);
    case ContainerClass::TopLevel:
      if (!before) return !empty_gap && block(after);
      if (!after) return !empty_gap && block(before);
      return block(before) && block(after);
  }
  return false;
}

CommentProjectionKind comment_projection_kind(std::string_view text) {
  if (starts_with(text, "{#")) return CommentProjectionKind::Template;
  if (starts_with(text, "<!--")) return CommentProjectionKind::Html;
  return CommentProjectionKind::Python;
}

ProjectionResult<std::vector<CommentProjection>> comment_inventory(std::string_view source,
                                                                   std::span<const Comment> comments) {
  std::vector<CommentProjection> out;
  std::vector<std::tuple<CommentProjectionKind, std::uint64_t, std::uint64_t, std::string_view>> taken;
  taken.reserve(comments.size());
  for (const Comment& c : comments) {
    if (auto e = check_token(source, "comment", c.token)) return std::move(*e);
    if (auto e = check_token(source, "comment value", c.value)) return std::move(*e);
    const CommentProjectionKind kind = comment_projection_kind(c.token.content);
    taken.emplace_back(kind, c.token.start_index, c.token.end_index, c.token.content);
  }
  // Of equal kind, span and text, the first in list order stays.
  std::vector<std::size_t> order(taken.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return taken[a] < taken[b]; });
  std::vector<bool> keep(taken.size(), true);
  for (std::size_t i = 1; i < order.size(); ++i)
    if (taken[order[i]] == taken[order[i - 1]]) keep[order[i]] = false;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (!keep[i]) continue;
    const CommentProjectionKind kind = std::get<0>(taken[i]);
    std::string_view text = std::get<3>(taken[i]);
    if (kind == CommentProjectionKind::Python) {
      if (starts_with(text, "#")) text.remove_prefix(1);
      text = white_space::trim(text);
    }
    out.push_back({kind, std::string(text)});
  }
  std::stable_sort(out.begin(), out.end(), [](const CommentProjection& a, const CommentProjection& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.content < b.content;
  });
  return out;
}

// Whether the elements' spans are each in order and follow one another.
bool spans_in_order(const std::vector<Span>& spans) {
  for (std::size_t i = 0; i < spans.size(); ++i)
    if (spans[i].start > spans[i].end || (i > 0 && spans[i - 1].end > spans[i].start)) return false;
  return true;
}

// The template comments that lie in a body and in none of its elements
// (indices into `comments`, ascending).
void find_body_comments(const TemplateCommentIndex& comments, const std::vector<Span>& spans, bool ordered,
                        std::uint64_t body_start, std::uint64_t body_end, std::vector<std::size_t>& found) {
  found.clear();
  const std::uint64_t past_end = body_end == UINT64_MAX ? body_end : body_end + 1;
  if (ordered) {
    std::uint64_t cursor = body_start;
    std::size_t from = 0;  // the comments before it start before `cursor`
    for (const Span& s : spans) {
      auto [a, b] = comments.starting_in(cursor, std::max(cursor, std::min(s.start, past_end)), from);
      for (std::size_t i = a; i < b; ++i) found.push_back(i);
      auto [c, d] = comments.starting_in(std::max(cursor, s.start), std::max(cursor, s.end), b);
      comments.ending_after(c, d, s.end, found);
      cursor = std::max(cursor, s.end);
      from = d;
    }
    auto [a, b] = comments.starting_in(cursor, std::max(cursor, past_end), from);
    for (std::size_t i = a; i < b; ++i) found.push_back(i);
  } else {
    // Spans out of order: the overlap test fails this body anyway; test
    // each comment against every element.
    auto [a, b] = comments.starting_in(body_start, past_end);
    for (std::size_t i = a; i < b; ++i) {
      const auto& t = comments.at(i).token;
      const bool inside = std::any_of(spans.begin(), spans.end(),
                                      [&](const Span& s) { return t.start_index >= s.start && t.end_index <= s.end; });
      if (!inside) found.push_back(i);
    }
  }
  std::erase_if(found, [&](std::size_t i) {
    const auto& t = comments.at(i).token;
    return t.start_index < body_start || t.end_index > body_end;
  });
}

// Builds the projection whole from what a walk hands on.
class ProjectionBuilder final : public ProjectionSink {
 public:
  explicit ProjectionBuilder(DocumentProjection& root) { open_.emplace_back(&root); }
  explicit ProjectionBuilder(BodyProjection& root) : root_body_(&root) {}

  void begin_body(bool /*in_order*/) override {
    BodyProjection* b = root_body_;
    if (!open_.empty()) {
      if (auto* const* d = std::get_if<DocumentProjection*>(&open_.back())) b = &(*d)->body;
      else b = &node().body.emplace();
    }
    open_.emplace_back(b);
  }
  void leaf(ItemProjection::Kind kind, std::string_view text) override {
    std::vector<ItemProjection>& items = body().items;
    switch (kind) {
      case ItemProjection::Kind::Expr: items.emplace_back(ExprItem{std::string(text)}); break;
      case ItemProjection::Kind::Text: items.emplace_back(TextItem{std::string(text)}); break;
      case ItemProjection::Kind::TemplateComment: items.emplace_back(TemplateCommentItem{std::string(text)}); break;
      case ItemProjection::Kind::Node: break;
    }
  }
  void begin_node(std::string_view name, bool is_self_closing, std::size_t attr_count) override {
    NodeProjection& n = *body().items.emplace_back(NodeProjection{}).node();
    n.start_tag.name = std::string(name);
    n.start_tag.is_self_closing = is_self_closing;
    n.start_tag.attrs.reserve(attr_count);
    open_.emplace_back(&n);
  }
  void attr(AttrProjection&& attr, bool opens_document) override {
    std::vector<AttrProjection>& attrs = node().start_tag.attrs;
    attrs.push_back(std::move(attr));
    if (!opens_document) return;
    auto& t = std::get<TemplateValue>(attrs.back().value.v);
    t.document = std::make_unique<DocumentProjection>();
    open_.emplace_back(t.document.get());
  }
  void end_start_tag(std::vector<ItemOrderEntry>&& item_order, std::optional<EndTagProjection>&& end_tag,
                     bool /*has_body*/) override {
    node().start_tag.item_order = std::move(item_order);
    node().end_tag = std::move(end_tag);
  }
  void end_node() override { open_.pop_back(); }
  void reorder(const std::vector<std::size_t>& order) override {
    std::vector<ItemProjection>& items = body().items;
    std::vector<ItemProjection> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
  }
  void end_body(std::vector<GapProjection>&& gaps) override {
    body().gaps = std::move(gaps);
    open_.pop_back();
  }
  void end_document(std::vector<CommentProjection>&& comments) override {
    std::get<DocumentProjection*>(open_.back())->comments = std::move(comments);
    open_.pop_back();
  }

 private:
  BodyProjection& body() { return *std::get<BodyProjection*>(open_.back()); }
  NodeProjection& node() { return *std::get<NodeProjection*>(open_.back()); }

  // What is being built, innermost last. Each sits in a box of its own or
  // in a node's, so growing the lists around it does not move it.
  std::vector<std::variant<DocumentProjection*, BodyProjection*, NodeProjection*>> open_;
  BodyProjection* root_body_ = nullptr;
};

// The projection of a template, handed to a sink part by part. Every body,
// node and template in an attribute value is a frame on an explicit stack,
// so no nesting depth can exhaust the call stack. The first error in the
// order a whole projection meets them ends the walk: a body's elements in
// order (each with all it nests), then its template comments, then its
// item order, then its gaps; a document's body, then its comments.
class ProjectionWalk {
 public:
  ProjectionWalk(PythonProjectionMemo* memo, ProjectionSink& sink) : memo_(memo), sink_(sink) {}

  std::optional<ProjectionError> document(std::string_view text, const Template& tree, ProjectedText where) {
    frames_.emplace_back(DocFrame{std::make_unique<Doc>(text, &tree, nullptr, where)});
    return run();
  }

  std::optional<ProjectionError> body(std::string_view source, const std::vector<TemplateElement>& elements,
                                      std::uint64_t body_start, std::uint64_t body_end, ContainerClass context,
                                      std::optional<std::string_view> parent, std::span<const Comment> comments,
                                      ProjectedText where) {
    Doc doc(source, comments, where);
    if (auto e = open_body(doc, elements, body_start, body_end, context, parent, false)) return e;
    return run();
  }

 private:
  // One template: the document's text or a template in an attribute value,
  // which the walk parses and holds while it walks it.
  struct Doc {
    Doc(std::string_view source, std::span<const Comment> comments, ProjectedText where)
        : source(source), comments(comments), where(where) {}
    Doc(std::string_view source, const Template* tree, std::unique_ptr<Template> owned, ProjectedText where)
        : source(source),
          tree(owned ? owned.get() : tree),
          own(std::move(owned)),
          comments(this->tree->comments),
          where(where) {}
    std::string_view source;
    const Template* tree = nullptr;
    std::unique_ptr<Template> own;
    TemplateCommentIndex comments;
    LayoutClassifier classifier;
    ProjectedText where;
  };
  struct DocFrame {
    std::unique_ptr<Doc> doc;
    bool body_opened = false;
  };
  struct BodyFrame {
    Doc* doc = nullptr;
    const std::vector<TemplateElement>* elements = nullptr;
    std::uint64_t start = 0, end = 0;
    ContainerClass context = ContainerClass::TopLevel;
    bool in_raw = false;
    bool moves_lines = false;
    bool ordered = true;  // elements' spans in order
    std::vector<ElementLayout> layouts;
    std::vector<Span> spans;
    std::vector<std::size_t> found;  // its template comments
    std::size_t next_element = 0, next_comment = 0;
    std::vector<ItemPlace> places;  // of the items handed on, in that order
    std::optional<ProjectionError> comment_error;
  };
  struct NodeFrame {
    Doc* doc = nullptr;
    const template_parser::Node* node = nullptr;
    bool in_raw = false;
    std::size_t next_attr = 0;
    bool tags_done = false;
  };

  std::optional<ProjectionError> run() {
    while (!frames_.empty()) {
      std::optional<ProjectionError> e;
      switch (frames_.back().index()) {
        case 0: e = step_document(); break;
        case 1: e = step_body(); break;
        default: e = step_node(); break;
      }
      if (e) return e;
    }
    return std::nullopt;
  }

  std::optional<ProjectionError> step_document() {
    DocFrame& f = std::get<DocFrame>(frames_.back());
    Doc& doc = *f.doc;
    if (!f.body_opened) {
      f.body_opened = true;
      return open_body(doc, doc.tree->elements, 0, doc.source.size(), ContainerClass::TopLevel, std::nullopt, false);
    }
    auto comments = comment_inventory(doc.source, doc.tree->comments);
    if (!comments.ok()) return std::move(comments.error());
    sink_.end_document(std::move(comments.value()));
    frames_.pop_back();
    return std::nullopt;
  }

  // `in_raw`: the body lies inside a raw element, whose bytes all stay.
  std::optional<ProjectionError> open_body(Doc& doc, const std::vector<TemplateElement>& elements,
                                           std::uint64_t body_start, std::uint64_t body_end, ContainerClass context,
                                           std::optional<std::string_view> parent, bool in_raw) {
    BodyFrame f;
    f.doc = &doc;
    f.elements = &elements;
    f.start = body_start;
    f.end = body_end;
    f.context = context;
    f.in_raw = in_raw || context == ContainerClass::Raw;
    // The lines of an element's body move with its start tag.
    f.moves_lines = doc.where == ProjectedText::Document && !f.in_raw && context != ContainerClass::TopLevel;
    if (!is_char_span(doc.source, body_start, body_end))
      return ProjectionError::invalid_span("body", body_start, body_end, doc.source.size());
    doc.classifier.classify(elements, parent, f.layouts);
    f.spans.reserve(elements.size());
    for (const TemplateElement& element : elements) f.spans.push_back(element_span(element));
    f.ordered = spans_in_order(f.spans);
    find_body_comments(doc.comments, f.spans, f.ordered, body_start, body_end, f.found);
    f.places.reserve(elements.size() + f.found.size());
    sink_.begin_body(f.ordered);
    frames_.emplace_back(std::move(f));
    return std::nullopt;
  }

  // Items are handed on in the order sorting them by place gives: in a body
  // whose elements are in order, each template comment goes among them by
  // its place (after an element of the same place), which is where the sort
  // puts it. Otherwise the elements come first, then the comments, and the
  // sort follows.
  std::optional<ProjectionError> step_body() {
    BodyFrame& f = std::get<BodyFrame>(frames_.back());
    const bool elements_left = f.next_element < f.elements->size();
    if (f.next_comment < f.found.size()) {
      const Comment& c = f.doc->comments.at(f.found[f.next_comment]);
      const auto less = [&] {
        const Span& s = f.spans[f.next_element];
        return std::tie(c.token.start_index, c.token.end_index) < std::tie(s.start, s.end);
      };
      if (!elements_left || (f.ordered && less())) {
        ++f.next_comment;
        // Its error counts only when no element has one.
        if (auto e = check_token(f.doc->source, "template comment", c.token)) {
          if (!f.comment_error) f.comment_error = std::move(e);
          return std::nullopt;
        }
        sink_.leaf(ItemProjection::Kind::TemplateComment, c.token.content);
        f.places.push_back({c.token.start_index, c.token.end_index, LayoutClass::Neutral, LayoutClass::Neutral});
        return std::nullopt;
      }
    }
    if (elements_left) return visit_element(f, f.next_element++);
    return finish_body(f);
  }

  // Hands on the item of one element (nothing for a text of white space
  // only); a node opens a frame of its own.
  std::optional<ProjectionError> visit_element(BodyFrame& f, std::size_t i) {
    const TemplateElement& element = (*f.elements)[i];
    const std::string_view source = f.doc->source;
    const ItemPlace place{f.spans[i].start, f.spans[i].end, f.layouts[i].leading, f.layouts[i].trailing};
    switch (element.kind()) {
      case TemplateElement::Kind::Text: {
        const auto& token = element.as_text().token;
        if (auto e = check_token(source, "text", token)) return e;
        if (is_ascii_blank(token.content)) return std::nullopt;
        const std::string_view text = token.content;
        if (f.moves_lines && !is_markup_comment_text(text))
          sink_.leaf(ItemProjection::Kind::Text, without_indentation(text));
        else sink_.leaf(ItemProjection::Kind::Text, text);
        f.places.push_back(place);
        return std::nullopt;
      }
      case TemplateElement::Kind::Expr: {
        const auto& expr = element.as_expr();
        if (auto e = check_token(source, "expression", expr.token)) return e;
        if (auto e = check_token(source, "expression value", expr.value)) return e;
        auto text = project_expression_item_text(expr.value.content, memo_);
        if (!text.ok()) return std::move(text.error());
        sink_.leaf(ItemProjection::Kind::Expr, text.value());
        f.places.push_back(place);
        return std::nullopt;
      }
      case TemplateElement::Kind::Node: break;
    }
    const template_parser::Node& node = element.as_node();
    const template_parser::HtmlStartTag& tag = node.start_tag();
    if (auto e = check_start_tag(source, tag)) return e;
    f.places.push_back(place);
    sink_.begin_node(tag.name.content, tag.is_self_closing, tag.attrs.size());
    frames_.emplace_back(NodeFrame{f.doc, &node, f.in_raw});
    return std::nullopt;
  }

  // A node: its attributes one by one (a template in a value opens a
  // document frame), then the order of its start tag's items and its end
  // tag, then its body.
  std::optional<ProjectionError> step_node() {
    NodeFrame& f = std::get<NodeFrame>(frames_.back());
    Doc& doc = *f.doc;
    const template_parser::HtmlStartTag& tag = f.node->start_tag();
    if (f.next_attr < tag.attrs.size()) {
      const template_parser::HtmlAttr& attr = tag.attrs[f.next_attr++];
      std::optional<std::string_view> nested;
      auto a = project_attribute_head(doc.source, tag.name.content, attr, memo_, nested);
      if (!a.ok()) return std::move(a.error());
      if (!nested) {
        sink_.attr(std::move(a.value()), false);
        return std::nullopt;
      }
      auto parsed = template_parser::parse_template(*nested);
      if (!parsed.ok()) return ProjectionError::parse_failed(parse_error_display(parsed.error()));
      sink_.attr(std::move(a.value()), true);
      auto tree = std::make_unique<Template>(std::move(parsed.value()));
      frames_.emplace_back(
          DocFrame{std::make_unique<Doc>(*nested, nullptr, std::move(tree), ProjectedText::AttributeValue)});
      return std::nullopt;
    }
    if (!f.tags_done) {
      f.tags_done = true;
      auto order = project_item_order(doc.source, tag);
      if (!order.ok()) return std::move(order.error());
      const auto* b = std::get_if<NodeWithBody>(&f.node->v);
      std::optional<EndTagProjection> end_tag;
      if (b) {
        auto end = project_end_tag(doc.source, b->end_tag);
        if (!end.ok()) return std::move(end.error());
        end_tag = std::move(end.value());
      }
      sink_.end_start_tag(std::move(order.value()), std::move(end_tag), b != nullptr);
      if (b) {
        const std::string_view name = b->start_tag.name.content;
        return open_body(doc, b->body.elements, b->start_tag.token.end_index, b->end_tag.token.start_index,
                         container_class(b->start_tag), name, f.in_raw);
      }
    }
    sink_.end_node();
    frames_.pop_back();
    return std::nullopt;
  }

  // All items are in: their order by place, then the gaps around them.
  std::optional<ProjectionError> finish_body(BodyFrame& f) {
    if (f.comment_error) return std::move(*f.comment_error);
    std::vector<ItemPlace>& places = f.places;
    const std::string_view source = f.doc->source;
    const auto less = [](const ItemPlace& a, const ItemPlace& b) {
      return a.start != b.start ? a.start < b.start : a.end < b.end;
    };
    if (!std::is_sorted(places.begin(), places.end(), less)) {
      std::vector<std::size_t> order(places.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return less(places[a], places[b]); });
      sink_.reorder(order);
      std::vector<ItemPlace> sorted;
      sorted.reserve(places.size());
      for (std::size_t i : order) sorted.push_back(places[i]);
      places = std::move(sorted);
    }
    std::uint64_t cursor = f.start;
    for (const ItemPlace& place : places) {
      if (place.start < cursor || place.end > f.end) return ProjectionError::body_items_overlap(place.start);
      cursor = place.end;
    }
    const bool has_inline = std::any_of(places.begin(), places.end(), [](const ItemPlace& i) {
      return i.leading != LayoutClass::Neutral &&
             (i.leading == LayoutClass::Inline || i.trailing == LayoutClass::Inline);
    });
    const std::size_t n = places.size();
    // For gap k: the trailing class of the nearest content item before it,
    // and the leading class of the nearest one after it.
    std::vector<std::optional<LayoutClass>> before(n + 1), after(n + 1);
    for (std::size_t k = 1; k <= n; ++k) {
      const ItemPlace& i = places[k - 1];
      before[k] = i.leading != LayoutClass::Neutral && i.trailing != LayoutClass::Neutral ? std::optional(i.trailing)
                                                                                          : before[k - 1];
    }
    for (std::size_t k = n; k-- > 0;)
      after[k] = places[k].leading != LayoutClass::Neutral ? std::optional(places[k].leading) : after[k + 1];

    std::vector<GapProjection> gaps;
    gaps.reserve(n + 1);
    for (std::size_t k = 0; k <= n; ++k) {
      const std::uint64_t start = k == 0 ? f.start : places[k - 1].end;
      const std::uint64_t end = k == n ? f.end : places[k].start;
      if (!is_char_span(source, start, end))
        return ProjectionError::invalid_span("body gap", start, end, source.size());
      const std::string_view gap = source.substr(start, end - start);
      if (!is_ascii_blank(gap)) return ProjectionError::unclaimed_gap(start, end);
      if (!has_inline && is_structural_candidate(f.context, before[k], after[k], gap.empty()))
        gaps.push_back(GapProjection::structural());
      else if (f.moves_lines) gaps.push_back(GapProjection::exact(without_indentation(gap)));
      else gaps.push_back(GapProjection::exact(std::string(gap)));
    }
    sink_.end_body(std::move(gaps));
    frames_.pop_back();
    return std::nullopt;
  }

  PythonProjectionMemo* memo_;
  ProjectionSink& sink_;
  std::vector<std::variant<DocFrame, BodyFrame, NodeFrame>> frames_;
};

}  // namespace

ProjectionResult<BodyProjection> project_body(std::string_view source, const std::vector<TemplateElement>& elements,
                                              std::uint64_t body_start, std::uint64_t body_end, ContainerClass context,
                                              std::optional<std::string_view> parent_name,
                                              std::span<const Comment> template_comments, PythonProjectionMemo* memo,
                                              ProjectedText where) {
  BodyProjection out;
  ProjectionBuilder builder(out);
  ProjectionWalk walk(memo, builder);
  if (auto e = walk.body(source, elements, body_start, body_end, context, parent_name, template_comments, where))
    return std::move(*e);
  return out;
}

ProjectionResult<DocumentProjection> build_contract_projection(std::string_view text, PythonProjectionMemo* memo,
                                                               ProjectedText where) {
  auto parsed = template_parser::parse_template(text);
  if (!parsed.ok()) return ProjectionError::parse_failed(parse_error_display(parsed.error()));
  return project_document(text, parsed.value(), memo, where);
}

std::optional<ProjectionError> walk_projection(std::string_view text, const template_parser::Template& tree,
                                               ProjectionSink& sink, PythonProjectionMemo* memo, ProjectedText where) {
  std::optional<ProjectionError> out;
  const auto walk = [&] { out = ProjectionWalk(memo, sink).document(text, tree, where); };
  // The walk keeps its own stack, but classifying a body recurses once per
  // level of control tags nested in it: it gets the stack a tree that deep needs.
  platform::run_with_stack(
      template_parser::format_walk_stack(template_parser::body_depth(tree), template_parser::text_nesting(text)), walk);
  return out;
}

ProjectionResult<DocumentProjection> project_document(std::string_view text, const template_parser::Template& tree,
                                                      PythonProjectionMemo* memo, ProjectedText where) {
  DocumentProjection out;
  ProjectionBuilder builder(out);
  if (auto e = walk_projection(text, tree, builder, memo, where)) return std::move(*e);
  return out;
}

}  // namespace velto::template_formatter
