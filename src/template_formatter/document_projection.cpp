#include "template_formatter/document_projection.h"

#include <algorithm>
#include <span>
#include <tuple>

#include "platform/large_stack.h"
#include "template_formatter/formatter_error.h"
#include "template_formatter/projection_render.h"
#include "template_formatter/projection_spans.h"
#include "template_formatter/python_projection.h"
#include "template_formatter/source_checks.h"
#include "template_formatter/source_text.h"
#include "template_formatter/tag_projection.h"
#include "template_parser/parser/build_template.h"
#include "text/white_space.h"

namespace velto::template_formatter {

namespace {

using template_parser::Comment;
using template_parser::NodeSelfClosing;
using template_parser::NodeWithBody;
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

class BodyProjector {
 public:
  BodyProjector(std::string_view source, std::span<const Comment> comments, PythonProjectionMemo* memo,
                ProjectedText where)
      : source_(source), comments_(comments), memo_(memo), where_(where) {}

  // `in_raw`: the body lies inside a raw element, whose bytes all stay.
  ProjectionResult<BodyProjection> body(const std::vector<TemplateElement>& elements, std::uint64_t body_start,
                                        std::uint64_t body_end, ContainerClass context,
                                        std::optional<std::string_view> parent, bool in_raw = false) {
    in_raw = in_raw || context == ContainerClass::Raw;
    // The lines of an element's body move with its start tag.
    const bool moves_lines = where_ == ProjectedText::Document && !in_raw && context != ContainerClass::TopLevel;
    if (!is_char_span(source_, body_start, body_end))
      return ProjectionError::invalid_span("body", body_start, body_end, source_.size());
    const std::vector<ElementLayout> layouts = classifier_.classify(elements, parent);
    // Items are built where they stay, in element order with the template
    // comments after them; `places` runs beside them.
    BodyProjection out;
    out.items.reserve(elements.size());
    std::vector<ItemPlace> places;
    places.reserve(elements.size());
    std::vector<Span> spans;
    spans.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const Span span = element_span(elements[i]);
      spans.push_back(span);
      const std::size_t count = out.items.size();
      if (auto e = element_item(elements[i], out.items, in_raw, moves_lines)) return std::move(*e);
      if (out.items.size() == count) continue;  // white space only: part of a gap
      places.push_back({span.start, span.end, layouts[i].leading, layouts[i].trailing});
    }
    if (auto e = add_comment_items(spans, body_start, body_end, out.items, places)) return std::move(*e);
    sort_items(out.items, places);
    std::uint64_t cursor = body_start;
    for (const ItemPlace& place : places) {
      if (place.start < cursor || place.end > body_end) return ProjectionError::body_items_overlap(place.start);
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

    out.gaps.reserve(n + 1);
    for (std::size_t k = 0; k <= n; ++k) {
      const std::uint64_t start = k == 0 ? body_start : places[k - 1].end;
      const std::uint64_t end = k == n ? body_end : places[k].start;
      if (!is_char_span(source_, start, end))
        return ProjectionError::invalid_span("body gap", start, end, source_.size());
      const std::string_view gap = source_.substr(start, end - start);
      if (!is_ascii_blank(gap)) return ProjectionError::unclaimed_gap(start, end);
      if (!has_inline && is_structural_candidate(context, before[k], after[k], gap.empty()))
        out.gaps.push_back(GapProjection::structural());
      else if (moves_lines) out.gaps.push_back(GapProjection::exact(without_indentation(gap)));
      else out.gaps.push_back(GapProjection::exact(std::string(gap)));
    }
    return out;
  }

 private:
  // Items and places in order of (start, end), equal ones as they came: in
  // a body without template comments they already are.
  static void sort_items(std::vector<ItemProjection>& items, std::vector<ItemPlace>& places) {
    const auto less = [](const ItemPlace& a, const ItemPlace& b) {
      return a.start != b.start ? a.start < b.start : a.end < b.end;
    };
    if (std::is_sorted(places.begin(), places.end(), less)) return;
    std::vector<std::size_t> order(places.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return less(places[a], places[b]); });
    std::vector<ItemProjection> sorted_items;
    sorted_items.reserve(items.size());
    std::vector<ItemPlace> sorted_places;
    sorted_places.reserve(places.size());
    for (std::size_t i : order) {
      sorted_items.push_back(std::move(items[i]));
      sorted_places.push_back(places[i]);
    }
    items = std::move(sorted_items);
    places = std::move(sorted_places);
  }

  // Appends the item of one element to `items`; nothing for a text of white
  // space only.
  std::optional<ProjectionError> element_item(const TemplateElement& element, std::vector<ItemProjection>& items,
                                              bool in_raw, bool moves_lines) {
    switch (element.kind()) {
      case TemplateElement::Kind::Text: {
        const auto& token = element.as_text().token;
        if (auto e = check_token(source_, "text", token)) return e;
        if (is_ascii_blank(token.content)) return std::nullopt;
        const std::string_view text = token.content;
        items.push_back(ItemProjection{
            TextItem{moves_lines && !is_markup_comment_text(text) ? without_indentation(text) : std::string(text)}});
        return std::nullopt;
      }
      case TemplateElement::Kind::Expr: {
        const auto& expr = element.as_expr();
        if (auto e = check_token(source_, "expression", expr.token)) return e;
        if (auto e = check_token(source_, "expression value", expr.value)) return e;
        auto text = project_expression_item_text(expr.value.content, memo_);
        if (!text.ok()) return std::move(text.error());
        items.push_back(ItemProjection{ExprItem{std::move(text.value())}});
        return std::nullopt;
      }
      case TemplateElement::Kind::Node: break;
    }
    const auto& node = element.as_node();
    auto start = project_start_tag(source_, node.start_tag(), memo_);
    if (!start.ok()) return std::move(start.error());
    const auto* b = std::get_if<NodeWithBody>(&node.v);
    std::optional<EndTagProjection> end_tag;
    if (b) {
      auto end = project_end_tag(source_, b->end_tag);
      if (!end.ok()) return std::move(end.error());
      end_tag = std::move(end.value());
    }
    // The node goes in before its body is projected, into a list of its own.
    NodeProjection& out = *items.emplace_back(NodeProjection{}).node();
    out.start_tag = std::move(start.value());
    out.end_tag = std::move(end_tag);
    if (b) {
      const template_parser::TokenText& name = b->start_tag.name.content;
      auto inner = body(b->body.elements, b->start_tag.token.end_index, b->end_tag.token.start_index,
                        container_class(b->start_tag), std::string_view(name), in_raw);
      if (!inner.ok()) return std::move(inner.error());
      out.body = std::move(inner.value());
    }
    return std::nullopt;
  }

  // The template comments that lie in this body and in none of its elements.
  std::optional<ProjectionError> add_comment_items(const std::vector<Span>& spans, std::uint64_t body_start,
                                                   std::uint64_t body_end, std::vector<ItemProjection>& items,
                                                   std::vector<ItemPlace>& places) {
    found_.clear();
    bool ordered = true;
    for (std::size_t i = 0; i < spans.size() && ordered; ++i)
      ordered = spans[i].start <= spans[i].end && (i == 0 || spans[i - 1].end <= spans[i].start);
    const std::uint64_t past_end = body_end == UINT64_MAX ? body_end : body_end + 1;
    if (ordered) {
      std::uint64_t cursor = body_start;
      std::size_t from = 0;  // the comments before it start before `cursor`
      for (const Span& s : spans) {
        auto [a, b] = comments_.starting_in(cursor, std::max(cursor, std::min(s.start, past_end)), from);
        for (std::size_t i = a; i < b; ++i) found_.push_back(i);
        auto [c, d] = comments_.starting_in(std::max(cursor, s.start), std::max(cursor, s.end), b);
        comments_.ending_after(c, d, s.end, found_);
        cursor = std::max(cursor, s.end);
        from = d;
      }
      auto [a, b] = comments_.starting_in(cursor, std::max(cursor, past_end), from);
      for (std::size_t i = a; i < b; ++i) found_.push_back(i);
    } else {
      // Spans out of order: the overlap test fails this body anyway; test
      // each comment against every element.
      auto [a, b] = comments_.starting_in(body_start, past_end);
      for (std::size_t i = a; i < b; ++i) {
        const auto& t = comments_.at(i).token;
        const bool inside = std::any_of(spans.begin(), spans.end(), [&](const Span& s) {
          return t.start_index >= s.start && t.end_index <= s.end;
        });
        if (!inside) found_.push_back(i);
      }
    }
    for (std::size_t i : found_) {
      const Comment& c = comments_.at(i);
      if (c.token.start_index < body_start || c.token.end_index > body_end) continue;
      if (auto e = check_token(source_, "template comment", c.token)) return e;
      items.push_back(ItemProjection{TemplateCommentItem{c.token.content.str()}});
      places.push_back({c.token.start_index, c.token.end_index, LayoutClass::Neutral, LayoutClass::Neutral});
    }
    return std::nullopt;
  }

  std::string_view source_;
  TemplateCommentIndex comments_;
  LayoutClassifier classifier_;
  std::vector<std::size_t> found_;
  PythonProjectionMemo* memo_;
  ProjectedText where_;
};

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

}  // namespace

ProjectionResult<BodyProjection> project_body(std::string_view source, const std::vector<TemplateElement>& elements,
                                              std::uint64_t body_start, std::uint64_t body_end, ContainerClass context,
                                              std::optional<std::string_view> parent_name,
                                              std::span<const Comment> template_comments, PythonProjectionMemo* memo,
                                              ProjectedText where) {
  BodyProjector projector(source, template_comments, memo, where);
  return projector.body(elements, body_start, body_end, context, parent_name);
}

ProjectionResult<DocumentProjection> build_contract_projection(std::string_view text, PythonProjectionMemo* memo,
                                                               ProjectedText where) {
  auto parsed = template_parser::parse_template(text);
  if (!parsed.ok()) return ProjectionError::parse_failed(parse_error_display(parsed.error()));
  return project_document(text, parsed.value(), memo, where);
}

ProjectionResult<DocumentProjection> project_document(std::string_view text, const template_parser::Template& tree,
                                                      PythonProjectionMemo* memo, ProjectedText where) {
  std::optional<ProjectionResult<BodyProjection>> body;
  const auto project = [&] {
    body.emplace(project_body(text, tree.elements, 0, text.size(), ContainerClass::TopLevel, std::nullopt,
                              tree.comments, memo, where));
  };
  // One frame group per nesting level: deep trees get a large stack.
  if (template_parser::body_depth(tree) < template_parser::kLargeStackDepth) project();
  else platform::run_on_large_stack(project);
  if (!body->ok()) return std::move(body->error());
  auto comments = comment_inventory(text, tree.comments);
  if (!comments.ok()) return std::move(comments.error());
  DocumentProjection out;
  out.body = std::move(body->value());
  out.comments = std::move(comments.value());
  return out;
}

}  // namespace velto::template_formatter
