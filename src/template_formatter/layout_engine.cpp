#include "template_formatter/layout_engine.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "platform/large_stack.h"
#include "template_formatter/attribute_values.h"
#include "template_formatter/embedded_regions.h"
#include "template_formatter/format_passes.h"
#include "template_formatter/layout_settings.h"
#include "template_formatter/source_checks.h"
#include "template_parser/parser/build_template.h"
#include "template_parser/stack_need.h"
#include "text/utf8.h"

namespace velto::template_formatter {

namespace {

using template_parser::Expr;
using template_parser::HtmlAttr;
using template_parser::HtmlAttrKind;
using template_parser::HtmlStartTag;
using template_parser::Node;
using template_parser::NodeWithBody;
using template_parser::TemplateElement;
using template_parser::Text;
using template_parser::Token;

Span local_span(const TemplateElement& element) {
  if (const auto* node = element.node()) {
    const Token& start = node->start_tag().token;
    if (const auto* wb = std::get_if<NodeWithBody>(&node->v)) return {start.start_index, wb->end_tag.token.end_index};
    return {start.start_index, start.end_index};
  }
  if (const auto* expr = element.expr()) return {expr->token.start_index, expr->token.end_index};
  const Token& t = element.as_text().token;
  return {t.start_index, t.end_index};
}

bool is_blank_text(const TemplateElement& element) {
  const auto* text = element.text();
  return text && is_ascii_blank(text->token.content);
}

bool is_block(LayoutClass c) { return c == LayoutClass::Block; }

// WalkInputs::flags.
constexpr std::uint16_t kLayoutEnabled = 1, kExpressionsEnabled = 2, kLayoutInside = 4, kExpressionWalk = 8,
                        kNewlineCr = 16, kNewlineLf = 32, kNoRoomInside = 64, kBeginsLine = 128,
                        kKeepsIndentation = 256;

// Rewrites bake the document's newline into their text, and a pass can
// change which newline comes first.
std::uint16_t newline_flags(std::string_view newline) {
  std::uint16_t flags = 0;
  if (newline.find('\r') != std::string_view::npos) flags |= kNewlineCr;
  if (newline.find('\n') != std::string_view::npos) flags |= kNewlineLf;
  return flags;
}

// A body item for layout: an element that shows something, or a gap comment.
struct LayoutItem {
  Span span;
  std::ptrdiff_t element = -1;  // -1 for a gap comment
  LayoutClass leading = LayoutClass::Neutral;
  LayoutClass trailing = LayoutClass::Neutral;
};

template <class T>
bool by_position(const T& a, const T& b) {
  return a.span.start != b.span.start ? a.span.start < b.span.start : a.span.end < b.span.end;
}

// Where an element stands and whether its own body may be laid out.
struct Placement {
  std::size_t indent = 0;
  std::ptrdiff_t shift = 0;  // its indent minus its column: how far its start tag moves
  bool layout_inside = true;
  bool room_inside = true;  // see ParentInfo
  // Whether its start tag begins its line, and where that line's
  // indentation begins when it stays as written.
  bool begins_line = false;
  std::uint64_t kept_indentation = kNoIndentation;
};

// How far the lines an item begins and ends on move, where this body decides
// it: an item that does not begin a line of its own moves with the line
// before it, and one after it on its last line moves with that line.
struct ItemLine {
  std::optional<std::ptrdiff_t> begins, ends;
  bool begins_from_shift = false, ends_from_shift = false;  // follows from the body's shift
};

// The nearest non-neutral neighbours of a body gap, and whether it breaks.
struct Gap {
  std::optional<LayoutClass> before, after;
  bool broke = false;
};

// The characters of [start, end) of `text` and whether a line break is among them.
struct Measure {
  std::size_t chars = 0;
  bool line_break = false;
  Measure& operator+=(const Measure& m) {
    chars += m.chars;
    line_break = line_break || m.line_break;
    return *this;
  }
};
Measure measure(std::string_view text, std::uint64_t start, std::uint64_t end) {
  const std::string_view piece = text.substr(start, end - start);
  return {utf8::count_chars(piece), contains_line_break(piece)};
}

// An item's measures, its spans checked against `text`. An attribute's key
// and value are counted once: the whole is they and the pieces around them.
void measure_item(std::string_view text, StartTagItem& item) {
  const Span a = item.attribute;
  if (item.is_comment || !item.has_value) {
    const Measure whole = measure(text, a.start, a.end);
    item.chars = whole.chars;
    item.line_break = whole.line_break;
    return;
  }
  const Span k = item.key, v = item.value;
  const Measure key = measure(text, k.start, k.end), value = measure(text, v.start, v.end);
  Measure whole;
  if (a.start <= k.start && k.end <= v.start && v.end <= a.end) {
    whole = key;
    whole += value;
    whole += measure(text, a.start, k.start);
    whole += measure(text, k.end, v.start);
    whole += measure(text, v.end, a.end);
  } else {
    whole = measure(text, a.start, a.end);
  }
  item.chars = whole.chars;
  item.line_break = whole.line_break;
  item.key_chars = key.chars;
  item.value_chars = value.chars;
  item.key_or_value_break = key.line_break || value.line_break;
}

// A plan's offsets and indents fit its records: the text is below 4 GiB,
// and an indent is charged (LayoutRun::charge) or checked against the same
// limit before it is recorded.
LineBreak line_break(std::uint64_t start, std::uint64_t end, std::uint64_t indent, bool keeps_break = false,
                     std::uint64_t indentation_from = kNoIndentation) {
  return LineBreak{static_cast<PlanOffset>(start), static_cast<PlanOffset>(end), static_cast<PlanOffset>(indent),
                   static_cast<PlanOffset>(indentation_from), keeps_break};
}

// An attribute or comment of a start tag, in the walk of its tag.
struct TagEntry {
  Span span;
  StartTagItem item;
  TagSuppressionItem suppression;
};

}  // namespace

// The working lists of the walks at one depth, kept by the run so that a
// walk reuses the memory of the walks before it at that depth instead of
// allocating its own. A walk's lists live until it returns, and the walks
// it starts are one depth further in.
struct WalkScratch {
  // Of a body.
  std::vector<Span> local, spans, item_spans, neighbours;
  std::vector<bool> enabled;
  std::vector<const template_parser::Comment*> gap_comments;
  std::vector<SuppressionItem> suppression;
  std::vector<ElementLayout> layouts;
  std::vector<LayoutItem> items;
  std::vector<Gap> gaps;
  std::vector<Placement> placement;
  std::vector<ItemLine> lines;
  std::vector<std::ptrdiff_t> item_of;
  std::vector<LineBreak> pending_breaks;
  // Of the start tag being walked in that body.
  std::vector<TagEntry> entries;
  std::vector<Span> tag_item_spans;
  std::vector<TagSuppressionItem> tag_suppression;
  std::vector<bool> attribute_enabled;
  std::vector<ValueRewrite> values;
};

LayoutRun::LayoutRun(const TextIndex& document, const PythonBridge& python, StructuralPlan& plan, PlanMemo* memo)
    : document(document),
      newline(detect_newline(document.text())),
      python(python),
      plan(plan),
      memo(memo),
      protector(plan.protected_ranges, cover) {}

LayoutRun::~LayoutRun() = default;

WalkScratch& LayoutRun::scratch_at(std::size_t depth) {
  while (scratch_.size() <= depth) scratch_.push_back(std::make_unique<WalkScratch>());
  return *scratch_[depth];
}

namespace {

bool gap_breaks(ContainerClass container, std::optional<LayoutClass> before, std::optional<LayoutClass> after,
                bool gap_empty) {
  switch (container) {
    case ContainerClass::Raw:
    case ContainerClass::Inline: return false;
    case ContainerClass::Block:
      return (before || after) && (!before || is_block(*before)) && (!after || is_block(*after));
    case ContainerClass::TopLevel:
      if (before && after) return is_block(*before) && is_block(*after);
      if (before || after) return is_block(before ? *before : *after) && !gap_empty;
      return false;
  }
  return false;
}

class BodyWalk {
 public:
  BodyWalk(const LayoutContext& ctx, const std::vector<TemplateElement>& body, std::uint64_t lo, std::uint64_t hi,
           const std::optional<ParentInfo>& parent, LayoutRun& run)
      : ctx_(ctx),
        body_(body),
        lo_(lo),
        hi_(hi),
        parent_(parent),
        run_(run),
        view_{ctx.document, ctx.source, ctx.base},
        scratch_(run.scratch_at(run.depth)),
        spans_(scratch_.spans),
        enabled_(scratch_.enabled),
        items_(scratch_.items),
        placement_(scratch_.placement),
        pending_breaks_(scratch_.pending_breaks) {
    spans_.clear();
    enabled_.clear();
    items_.clear();
    placement_.clear();
    pending_breaks_.clear();
  }

  FormatResult<bool> run(bool inherited);

 private:
  Span doc(const Token& t) const { return {ctx_.base + t.start_index, ctx_.base + t.end_index}; }
  Span doc(Span local) const { return {ctx_.base + local.start, ctx_.base + local.end}; }
  FormatStatus check(const Token& t, std::string_view label) const {
    return check_span_matches_source(view_, t, label);
  }

  FormatStatus plan_gaps(const std::vector<ElementLayout>& layouts);
  FormatStatus align_end_tag(Span body_span);
  FormatResult<bool> move_lines(Span span, std::ptrdiff_t shift, std::vector<LineBreak>& out,
                                std::ptrdiff_t& last_delta);
  FormatResult<std::optional<std::ptrdiff_t>> shift_lines(Span span);
  // How far the line being passed moves, and whether that follows from the
  // body's shift.
  struct LineState {
    std::ptrdiff_t delta = 0;
    bool from_shift = true;
  };
  void place_node(std::size_t i, std::size_t k, const LineState& line);
  std::optional<std::ptrdiff_t> end_line_delta(std::size_t i, std::size_t first) const;
  // The walk's result depends on the body's shift, so on where its element stands.
  void read_shift() const {
    if (ctx_.shift_anchor) read_column(*ctx_.shift_anchor);
  }
  FormatStatus walk_expression(const Expr& expr);
  FormatResult<std::optional<std::string>> place_expression(const Expr& expr, std::size_t column,
                                                            std::size_t suffix) const;
  FormatStatus walk_node(const Node& node, std::size_t index);
  std::optional<WalkInputs> trail_inputs(Span span, std::size_t index) const;
  WalkTrail::Lines lines_of(Span span) const {
    return {ctx_.document->line_of(span.start), ctx_.document->line_of(span.end)};
  }
  FormatStatus replay_walk(WalkTrail& trail, const WalkTrail::Entry& entry, Span span, const WalkInputs& inputs,
                           bool exact);
  // The walk uses the column of a document position, or the width left on
  // its line after it: the items in progress on that line depend on it.
  void read_column(std::uint64_t position) const {
    if (run_.memo && run_.memo->trail().walking()) run_.memo->trail().read_column(ctx_.document->line_of(position));
  }
  void read_tail(std::uint64_t position) const {
    if (run_.memo && run_.memo->trail().walking()) run_.memo->trail().read_tail(ctx_.document->line_of(position));
  }
  bool in_document_tree() const;
  FormatStatus walk_node_fresh(const Node& node, std::size_t index);
  FormatResult<bool> walk_nested(const HtmlAttr& attr, std::size_t indent, bool room_inside, bool enabled);
  FormatResult<bool> descend(const LayoutContext& child, const std::vector<TemplateElement>& body, std::uint64_t lo,
                             std::uint64_t hi, const std::optional<ParentInfo>& parent, bool inherited,
                             std::size_t nested_stack);

  const LayoutContext& ctx_;
  const std::vector<TemplateElement>& body_;
  const std::uint64_t lo_, hi_;
  const std::optional<ParentInfo>& parent_;
  LayoutRun& run_;
  const SourceView view_;
  WalkScratch& scratch_;

  std::vector<Span>& spans_;  // document spans of the elements
  std::vector<bool>& enabled_;
  std::vector<LayoutItem>& items_;
  std::vector<Placement>& placement_;
  // The breaks of this body's gaps, written into the plan as the walk passes
  // them, so that the plan's breaks come in document order.
  std::vector<LineBreak>& pending_breaks_;
  std::size_t next_break_ = 0;
  void write_breaks_before(std::uint64_t position);
};

void BodyWalk::write_breaks_before(std::uint64_t position) {
  for (; next_break_ < pending_breaks_.size() && pending_breaks_[next_break_].start <= position; ++next_break_)
    run_.plan.line_breaks.push_back(pending_breaks_[next_break_]);
}

FormatResult<bool> BodyWalk::run(bool inherited) {
  if (auto st = check_body_span(view_, lo_, hi_)) return std::move(*st);
  std::vector<Span>& local = scratch_.local;
  local.clear();
  for (const auto& element : body_) {
    local.push_back(local_span(element));
    if (auto st = check_element_span(view_, local.back())) return std::move(*st);
    spans_.push_back(doc(local.back()));
  }
  const Span body_span{ctx_.base + lo_, ctx_.base + hi_};
  std::vector<const template_parser::Comment*>& gap_comments = scratch_.gap_comments;
  ctx_.comments->gap_comments(local, lo_, hi_, gap_comments);

  // Suppression, over elements and gap comments in position order.
  std::vector<SuppressionItem>& suppression = scratch_.suppression;
  suppression.clear();
  for (std::size_t i = 0; i < body_.size(); ++i) {
    const bool is_text = body_[i].text() != nullptr;
    SuppressionItem item;
    item.span = spans_[i];
    item.element = i;
    item.is_skip_target = !is_blank_text(body_[i]);
    item.protect_whole = is_text || body_[i].expr() != nullptr;
    suppression.push_back(item);
  }
  for (const auto* c : gap_comments) {
    SuppressionItem item;
    item.span = doc(c->token);
    item.comment = c;
    suppression.push_back(item);
  }
  stable_sort_unless_sorted(suppression, by_position<SuppressionItem>);
  enabled_.assign(body_.size(), true);
  auto final_state = suppress_body(suppression, body_span, ctx_.base, inherited, enabled_, run_.protector);
  if (!final_state.ok()) return std::move(final_state.error());

  std::vector<Span>& neighbours = scratch_.neighbours;
  neighbours.clear();
  for (std::size_t i = 0; i < body_.size(); ++i)
    if (!is_blank_text(body_[i])) neighbours.push_back(spans_[i]);
  if (auto st = associate_gap_comments(run_.plan.comment_inventory, *ctx_.document, gap_comments, ctx_.base, neighbours,
                                       body_span))
    return std::move(*st);

  std::optional<std::string_view> parent_name;
  if (parent_) parent_name = parent_->name;
  std::vector<ElementLayout>& layouts = scratch_.layouts;
  ctx_.classifier->classify(body_, parent_name, layouts);

  for (std::size_t i = 0; i < body_.size(); ++i)
    if (!is_blank_text(body_[i]))
      items_.push_back(LayoutItem{spans_[i], static_cast<std::ptrdiff_t>(i), layouts[i].leading, layouts[i].trailing});
  for (const auto* c : gap_comments) items_.push_back(LayoutItem{doc(c->token)});
  // Elements come in position order; only gap comments appended after them
  // can leave the list out of order.
  stable_sort_unless_sorted(items_, by_position<LayoutItem>);
  {
    std::vector<Span>& item_spans = scratch_.item_spans;
    item_spans.clear();
    for (const auto& item : items_) item_spans.push_back(item.span);
    if (auto st = check_layout_items(*ctx_.document, item_spans, body_span.start, body_span.end)) return std::move(*st);
  }
  if (auto st = plan_gaps(layouts)) return std::move(*st);

  // The line being passed, through the items in order: each node is placed
  // as it comes, after the walks of the elements before it on its line.
  std::vector<std::ptrdiff_t>& item_of = scratch_.item_of;
  item_of.assign(body_.size(), -1);
  for (std::size_t k = 0; k < items_.size(); ++k)
    if (items_[k].element >= 0) item_of[static_cast<std::size_t>(items_[k].element)] = static_cast<std::ptrdiff_t>(k);
  const std::vector<ItemLine>& lines = scratch_.lines;
  LineState line{ctx_.line_shift, true};
  const auto pass = [&line](std::optional<std::ptrdiff_t> delta, bool from_shift) {
    if (delta) line = {*delta, from_shift};
  };
  std::size_t next_item = 0;
  for (std::size_t i = 0; i < body_.size(); ++i) {
    write_breaks_before(spans_[i].start);
    const std::ptrdiff_t k = item_of[i];
    if (k >= 0) {
      for (; next_item < static_cast<std::size_t>(k); ++next_item) {  // gap comments
        pass(lines[next_item].begins, lines[next_item].begins_from_shift);
        pass(lines[next_item].ends, lines[next_item].ends_from_shift);
      }
      next_item = static_cast<std::size_t>(k) + 1;
      pass(lines[k].begins, lines[k].begins_from_shift);
    }
    if (const auto* expr = body_[i].expr()) {
      if (auto st = walk_expression(*expr)) return std::move(*st);
    } else if (const auto* node = body_[i].node()) {
      place_node(i, static_cast<std::size_t>(k), line);
      const std::size_t first = run_.plan.line_breaks.size();
      if (auto st = walk_node(*node, i)) return std::move(*st);
      pass(end_line_delta(i, first), false);
    } else if (auto st = check(body_[i].as_text().token, "text")) {
      return std::move(*st);
    }
    if (k >= 0) pass(lines[k].ends, lines[k].ends_from_shift);
  }
  write_breaks_before(hi_ + ctx_.base);
  return final_state.value();
}

// Permissions, indents, gap decisions, then each element's indent and
// whether its own body may be laid out.
FormatStatus BodyWalk::plan_gaps(const std::vector<ElementLayout>& layouts) {
  const Span body_span{ctx_.base + lo_, ctx_.base + hi_};
  const ContainerClass container = parent_ ? parent_->container : ContainerClass::TopLevel;
  const ProtectedCover& cover = run_.cover;

  bool layout_allowed = ctx_.layout_enabled && (!parent_ || parent_->room_inside);
  bool inner_breaks = true;
  bool any_content = false, all_protected = true;
  for (const auto& item : items_) {
    if (item.leading == LayoutClass::Neutral) continue;
    any_content = true;
    all_protected = all_protected && cover.contains(item.span.start, item.span.end);
  }
  if (any_content && all_protected) {
    inner_breaks = false;
    if (cover.holds_position(body_span.start) || cover.holds_position(body_span.end)) layout_allowed = false;
  }
  for (const auto& l : layouts) {
    if (l.is_control_tag && (!is_block(l.leading) || !is_block(l.trailing))) layout_allowed = false;
    if (l.leading != LayoutClass::Neutral && (l.leading == LayoutClass::Inline || l.trailing == LayoutClass::Inline))
      layout_allowed = false;
  }

  std::size_t child_indent = 0, closing_indent = 0;
  if (parent_) {
    child_indent = parent_->indent + kIndentStep;
    closing_indent = parent_->indent;
  } else {
    if (ctx_.first_indent) {
      child_indent = *ctx_.first_indent;
    } else if (!items_.empty()) {
      auto column = source_column(*ctx_.document, items_.front().span.start);
      child_indent = column.ok() ? column.value() : 0;
      read_column(items_.front().span.start);
    }
    closing_indent = ctx_.closing_indent.value_or(child_indent);
  }

  // Nearest non-neutral neighbours of every gap, by one sweep each way.
  const std::size_t n = items_.size();
  std::vector<Gap>& gaps = scratch_.gaps;
  gaps.assign(n + 1, Gap{});
  for (std::size_t k = 1; k <= n; ++k) {
    const LayoutItem& item = items_[k - 1];
    const bool counts = item.leading != LayoutClass::Neutral && item.trailing != LayoutClass::Neutral;
    gaps[k].before = counts ? std::optional<LayoutClass>(item.trailing) : gaps[k - 1].before;
  }
  for (std::size_t k = n; k-- > 0;)
    gaps[k].after =
        items_[k].leading != LayoutClass::Neutral ? std::optional<LayoutClass>(items_[k].leading) : gaps[k + 1].after;

  // Each gap breaks or keeps its lines, moved by the body's shift. Where its
  // elements stand follows in the walk, as far as the lines they begin on move.
  placement_.assign(body_.size(), Placement{child_indent, 0, true, true});
  std::vector<ItemLine>& lines = scratch_.lines;
  lines.assign(n, ItemLine{});
  for (std::size_t k = 0; k <= n; ++k) {
    const Span gap{k == 0 ? body_span.start : items_[k - 1].span.end, k == n ? body_span.end : items_[k].span.start};
    if (auto st = check_gap(*ctx_.document, gap)) return st;
    if (gap_breaks(container, gaps[k].before, gaps[k].after, gap.start == gap.end) && layout_allowed &&
        (k == 0 || k == n || inner_breaks)) {
      const std::size_t indent = k == n ? closing_indent : child_indent;
      if (auto st = run_.charge(run_.newline.size() + indent)) return st;
      pending_breaks_.push_back(line_break(gap.start, gap.end, indent));
      if (k == n && parent_ && parent_->aligns_end_tag)
        pending_breaks_.back().indentation_from = static_cast<PlanOffset>(parent_->indentation);
      gaps[k].broke = true;
      if (k == n) break;
      if (auto column = source_column(*ctx_.document, gap.end); column.ok())
        lines[k].begins = static_cast<std::ptrdiff_t>(indent) - static_cast<std::ptrdiff_t>(column.value());
    } else {
      auto moved = shift_lines(gap);
      if (!moved.ok()) return std::move(moved.error());
      if (k == n) break;
      lines[k].begins = moved.value();
      lines[k].begins_from_shift = moved.value().has_value();
    }

    const LayoutItem& item = items_[k];
    const std::string_view item_text = ctx_.document->text().substr(item.span.start, item.span.end - item.span.start);
    if (item.element < 0 || body_[static_cast<std::size_t>(item.element)].expr() || is_markup_comment_text(item_text)) {
      // Comments and expressions keep the lines they hold.
      if (contains_line_break(item_text)) lines[k].ends = 0;
    } else if (body_[static_cast<std::size_t>(item.element)].text()) {
      auto moved = shift_lines(item.span);
      if (!moved.ok()) return std::move(moved.error());
      lines[k].ends = moved.value();
      lines[k].ends_from_shift = moved.value().has_value();
    } else {
      const ElementLayout& l = layouts[static_cast<std::size_t>(item.element)];
      if (l.is_control_tag && (!is_block(l.leading) || !is_block(l.trailing)))
        placement_[static_cast<std::size_t>(item.element)].layout_inside = false;
    }
  }
  if (parent_ && parent_->aligns_end_tag && !gaps[n].broke) return align_end_tag(body_span);
  return std::nullopt;
}

// The indentation of the end tag's line, when the end tag begins it, becomes
// its start tag's: the same characters where those stay as written, else
// spaces to its column. It replaces the move planned for that line, the
// body's last.
FormatStatus BodyWalk::align_end_tag(Span body_span) {
  const std::string_view text = ctx_.document->text();
  const std::uint64_t line = ctx_.document->line_start_of(body_span.end);
  if (line <= body_span.start || !is_indentation(text.substr(line, body_span.end - line))) return std::nullopt;
  if (!pending_breaks_.empty() && pending_breaks_.back().start == line && pending_breaks_.back().end == body_span.end)
    pending_breaks_.pop_back();
  const LineBreak aligned = line_break(line, body_span.end, parent_->indent, true, parent_->indentation);
  const std::string_view now = text.substr(line, body_span.end - line);
  if (aligned.indentation_from != kNoIndentation
          ? now == text.substr(aligned.indentation_from, aligned.indent)
          : now.size() == aligned.indent && now.find('\t') == std::string_view::npos)
    return std::nullopt;
  if (auto st = run_.charge(aligned.indent)) return st;
  pending_breaks_.push_back(aligned);
  return std::nullopt;
}

// Where node `i`, item `k` of the body, stands: at the child indent after a
// break, else at its own column moved with its line.
void BodyWalk::place_node(std::size_t i, std::size_t k, const LineState& line) {
  Placement& place = placement_[i];
  auto column = source_column(*ctx_.document, spans_[i].start);
  const bool given = !parent_ && ctx_.first_indent.has_value();
  const bool broke = scratch_.gaps[k].broke;
  if (!given && !broke && column.ok()) {
    if (line.from_shift) read_shift();
    const auto moved = static_cast<std::ptrdiff_t>(column.value()) + line.delta;
    place.indent = static_cast<std::size_t>(std::max<std::ptrdiff_t>(moved, 0));
    // Far right on a line it did not start, lines of its own at its
    // column + 2 would start past the limit, and the rest of its line
    // would follow them there.
    place.room_inside = place.indent + kIndentStep + kNarrowestWidth <= kTemplateLineWidth;
  }
  if (column.ok())
    place.shift = static_cast<std::ptrdiff_t>(place.indent) - static_cast<std::ptrdiff_t>(column.value());
  place.begins_line = broke && !ctx_.in_attribute_value;
  place.kept_indentation = kNoIndentation;
  if (!given && !broke && !ctx_.in_attribute_value && column.ok()) {
    const std::uint64_t line = ctx_.document->line_start_of(spans_[i].start);
    if (is_indentation(ctx_.document->text().substr(line, spans_[i].start - line))) {
      place.begins_line = true;
      if (place.shift == 0) place.kept_indentation = line;
    }
  }
  // Its shift moves its own lines and the line it ends on, if it spans lines.
  const WalkTrail::Lines lines = lines_of(spans_[i]);
  if ((!given && !broke) || lines.first != lines.last) read_column(spans_[i].start);
}

// How far the line that node `i` ends on moves, when it spans lines: as its
// walk moved the break or the indentation that begins that line (records
// from `first` on). A line its walk left alone does not move; one that
// begins in its start tag moves with the tag.
std::optional<std::ptrdiff_t> BodyWalk::end_line_delta(std::size_t i, std::size_t first) const {
  const Span span = spans_[i];
  const std::uint64_t line = ctx_.document->line_start_of(span.end);
  if (line <= span.start) return std::nullopt;
  const auto& breaks = run_.plan.line_breaks;
  const auto it = std::partition_point(breaks.begin() + static_cast<std::ptrdiff_t>(first), breaks.end(),
                                       [&](const LineBreak& b) { return b.start <= line; });
  if (it != breaks.begin() + static_cast<std::ptrdiff_t>(first)) {
    const LineBreak& b = *std::prev(it);
    const auto moved = static_cast<std::ptrdiff_t>(b.indent);
    if (b.keeps_break && b.start == line) return moved - static_cast<std::ptrdiff_t>(b.end - b.start);
    if (!b.keeps_break && b.start < line && line <= b.end) return moved - static_cast<std::ptrdiff_t>(b.end - line);
  }
  const Token& tag = body_[i].node()->start_tag().token;
  if (line < ctx_.base + tag.end_index) return placement_[i].shift;
  return 0;
}

// The lines that begin in `span` and that the layout leaves as written move
// by `shift`, never left of column 0, their new indentation appended to
// `out`; a blank line keeps its white space. Returns whether a line begins
// there, and sets `last_delta` to how far the last of them moves.
FormatResult<bool> BodyWalk::move_lines(Span span, std::ptrdiff_t shift, std::vector<LineBreak>& out,
                                        std::ptrdiff_t& last_delta) {
  const std::string_view text = ctx_.document->text().substr(span.start, span.end - span.start);
  bool any = false;
  FormatStatus failed;
  for_each_indent_run(text, [&](const IndentRun& run) {
    last_delta = 0;
    if (run.blank_line || failed) return;
    any = true;
    if (shift == 0) return;
    const auto width = static_cast<std::ptrdiff_t>(run.end - run.start);
    const auto moved = static_cast<std::size_t>(std::max<std::ptrdiff_t>(width + shift, 0));
    last_delta = static_cast<std::ptrdiff_t>(moved) - width;
    failed = run_.charge(moved);
    if (!failed) out.push_back(line_break(span.start + run.start, span.start + run.end, moved, true));
  });
  if (failed) return std::move(*failed);
  return any;
}

// A gap or a text of this body moves by the body's shift. Returns how far
// the last line that begins in it moves, if one does.
FormatResult<std::optional<std::ptrdiff_t>> BodyWalk::shift_lines(Span span) {
  std::ptrdiff_t last = 0;
  auto moved = move_lines(span, ctx_.line_shift, pending_breaks_, last);
  if (!moved.ok()) return std::move(moved.error());
  if (!moved.value()) return std::optional<std::ptrdiff_t>{};
  read_shift();
  return std::optional<std::ptrdiff_t>{last};
}

FormatStatus BodyWalk::walk_expression(const Expr& expr) {
  if (auto st = check(expr.token, "expression")) return st;
  if (auto st = check(expr.value, "expression value")) return st;
  if (!ctx_.expressions_enabled) return std::nullopt;
  const Span span = doc(expr.token);
  if (run_.cover.overlaps(span.start, span.end)) return std::nullopt;
  auto column = source_column(*ctx_.document, span.start);
  if (!column.ok()) return std::move(column.error());
  auto suffix = expression_suffix_width(*ctx_.document, span.end);
  if (!suffix.ok()) return std::move(suffix.error());
  const bool at_parent_indent = expr.token.start_index == lo_ && parent_;
  const std::size_t used = at_parent_indent ? parent_->indent : column.value();
  if (!at_parent_indent) read_column(span.start);
  read_tail(span.end);
  // Its rewrite depends on its bytes, where its tag goes and the width left.
  WalkTrail* trail = in_document_tree() ? &run_.memo->trail() : nullptr;
  const WalkInputs inputs{used, suffix.value(), 0,
                          static_cast<std::uint16_t>(kExpressionWalk | newline_flags(run_.newline))};
  if (trail && run_.memo->replaying())
    if (const WalkTrail::Entry* entry = trail->taken(span, inputs))
      return replay_walk(*trail, *entry, span, inputs, true);
  if (run_.python.expression_has_suppression_comment(expr.value.content)) return std::nullopt;
  auto placed = place_expression(expr, used, suffix.value());
  if (!placed.ok()) return std::move(placed.error());
  if (!placed.value()) return std::nullopt;
  std::string text = std::move(*placed.value());
  const std::size_t slot = trail ? trail->open(span, inputs, lines_of(span), true, run_.plan, run_.planned_bytes) : 0;
  if (auto st = run_.charge(text.size())) return st;
  run_.plan.add_rewrite(span.start, span.end, text);
  if (trail) trail->close(slot, run_.plan, run_.planned_bytes);
  return std::nullopt;
}

// The new text of an expression tag whose `{{` stands at `column` with
// `suffix` characters after its `}}`, or nullopt to leave it as written.
// A tag with no room stays on its line with its spacing normalized: broken
// at its own column, its lines would land past the line limit, and each
// pass would push the rest of the line further right. One that cannot be
// written on one line is left alone. A tag already written over lines has
// no room only by its column: were a long rest of line to join it again, it
// and a start tag later on the line could trade layouts pass after pass.
FormatResult<std::optional<std::string>> BodyWalk::place_expression(const Expr& expr, std::size_t column,
                                                                    std::size_t suffix) const {
  const bool spans_lines = contains_line_break(expr.token.content);
  const std::size_t tag = column + kExpressionDelimitersWidth;
  const bool no_room =
      tag + kNarrowestWidth > kTemplateLineWidth || (tag + suffix >= kTemplateLineWidth && !spans_lines);
  std::size_t width = kUnboundedWidth;
  if (!no_room) width = tag + suffix > kTemplateLineWidth ? 0 : kTemplateLineWidth - tag - suffix;
  auto formatted = run_.python.format_python_expression(expr.value.content, width, run_.newline);
  if (!formatted.ok()) return std::move(formatted.error());
  if (no_room) {
    if (contains_line_break(formatted.value())) return std::optional<std::string>{};
    return std::optional<std::string>{run_.python.place_expression_tag(formatted.value(), column, run_.newline, false)};
  }
  return std::optional<std::string>{
      run_.python.place_expression_tag(formatted.value(), column, run_.newline, spans_lines)};
}

// The walks a plan takes from the last plan of its run are those of the
// document's own tree, with a Python formatter whose answers depend on
// nothing but the question.
bool BodyWalk::in_document_tree() const {
  if (!run_.memo || !run_.memo->keeps_walks() || !run_.python.answers_are_pure() || ctx_.base != 0) return false;
  const std::string_view document = ctx_.document->text();
  return ctx_.source.data() == document.data() && ctx_.source.size() == document.size();
}

// What an element's walk reads besides its bytes, when that is all it
// reads: formatting enabled for it and no protected range at or beside it
// (the ranges its own directives protect are part of its walk).
std::optional<WalkInputs> BodyWalk::trail_inputs(Span span, std::size_t index) const {
  if (!enabled_[index] || !in_document_tree()) return std::nullopt;
  if (run_.cover.overlaps(span.start == 0 ? 0 : span.start - 1, span.end + 1)) return std::nullopt;
  auto column = source_column(*ctx_.document, span.start);
  auto tail = expression_suffix_width(*ctx_.document, span.end);
  if (!column.ok() || !tail.ok()) return std::nullopt;
  std::uint16_t flags = newline_flags(run_.newline);
  if (ctx_.layout_enabled) flags |= kLayoutEnabled;
  // Off exactly inside a body kept as written, which its regions record.
  if (ctx_.expressions_enabled) flags |= kExpressionsEnabled;
  if (placement_[index].layout_inside) flags |= kLayoutInside;
  if (!placement_[index].room_inside) flags |= kNoRoomInside;
  if (placement_[index].begins_line) flags |= kBeginsLine;
  if (placement_[index].kept_indentation != kNoIndentation) flags |= kKeepsIndentation;
  return WalkInputs{column.value(), tail.value(), placement_[index].indent, flags};
}

// Appends the records of a walk taken from the last plan, charged as that
// walk was, and keeps them for the next plan as a walk of this one.
FormatStatus BodyWalk::replay_walk(WalkTrail& trail, const WalkTrail::Entry& entry, Span span, const WalkInputs& inputs,
                                   bool exact) {
  const WalkTrail::Lines lines = lines_of(span);
  const std::size_t slot = trail.open(span, inputs, lines, exact, run_.plan, run_.planned_bytes);
  if (auto st = run_.charge(entry.charged)) return st;
  trail.replay(entry, span, lines, run_.plan, run_.protector);
  trail.close(slot, run_.plan, run_.planned_bytes);
  return std::nullopt;
}

// An element the last pass left as it was, in the same surroundings, takes
// the records of its last walk; any other is walked, and its walk is kept
// for the next plan.
FormatStatus BodyWalk::walk_node(const Node& node, std::size_t index) {
  const Span span = spans_[index];
  const std::optional<WalkInputs> inputs = trail_inputs(span, index);
  if (!inputs) return walk_node_fresh(node, index);
  WalkTrail& trail = run_.memo->trail();
  if (run_.memo->replaying())
    if (const WalkTrail::Entry* entry = trail.taken(span, *inputs);
        entry && trail.place_comments(*entry, span, run_.plan.comment_inventory)) {
      if (auto st = replay_walk(trail, *entry, span, *inputs, false)) return st;
      run_.memo->note_replay(node);
      return std::nullopt;
    }
  const std::size_t slot = trail.open(span, *inputs, lines_of(span), false, run_.plan, run_.planned_bytes);
  if (auto st = walk_node_fresh(node, index)) return st;
  trail.close(slot, run_.plan, run_.planned_bytes);
  return std::nullopt;
}

FormatStatus BodyWalk::walk_node_fresh(const Node& node, std::size_t index) {
  const HtmlStartTag& tag = node.start_tag();
  if (auto st = check(tag.token, "start tag")) return st;
  if (auto st = check(tag.name, "start tag name")) return st;
  const Span tag_span = doc(tag.token);
  const Span name_span = doc(tag.name);
  if (auto st = check_start_tag_delimiter(*ctx_.document, tag_span, tag.is_self_closing)) return st;
  const std::uint64_t delimiter_start = tag_span.end - start_tag_delimiter(tag.is_self_closing).size();
  const std::size_t indent = placement_[index].indent;
  // Placed past what a pass may write, the tag is never written there.
  if (indent > run_.size_cap()) return grew_past_size_cap(run_.size_cap());

  std::vector<TagEntry>& entries = scratch_.entries;
  entries.clear();
  for (std::size_t a = 0; a < tag.attrs.size(); ++a) {
    const HtmlAttr& attr = tag.attrs[a];
    if (auto st = check(attr.token, "attribute")) return st;
    if (auto st = check(attr.key, "attribute key")) return st;
    if (attr.value)
      if (auto st = check(*attr.value, "attribute value")) return st;
    if (attr.inner_value)
      if (auto st = check(*attr.inner_value, "attribute inner value")) return st;
    TagEntry e;
    e.span = doc(attr.token);
    e.item.has_value = attr.value.has_value();
    e.item.unquoted_value = attr.value.has_value() && !attr.quote_char.has_value();
    if (attr.value) e.item.value = PlanSpan(doc(*attr.value));
    e.item.attribute = PlanSpan(e.span);
    e.item.key = PlanSpan(doc(attr.key));
    e.suppression.span = e.span;
    e.suppression.attribute = a;
    if (attr.kind == HtmlAttrKind::Template && attr.inner_value) {
      const auto fragment = unwrap_fragment(attr.inner_value->content);
      const std::uint64_t start = ctx_.base + attr.inner_value->start_index + fragment.offset;
      e.suppression.nested_text = Span{start, start + fragment.text.size()};
    }
    entries.push_back(std::move(e));
  }
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  for (const auto& c : tag.comments) {
    if (auto st = check(c.token, "start tag comment")) return st;
    const Span span = doc(c.token);
    if (!seen.emplace(span.start, span.end).second) continue;
    TagEntry e;
    e.span = span;
    e.item.is_comment = true;
    e.item.attribute = PlanSpan(span);
    e.suppression.span = span;
    e.suppression.comment = &c;
    entries.push_back(std::move(e));
  }
  // Attributes come in order: only comments can leave the list out of it.
  stable_sort_unless_sorted(entries, [](const TagEntry& a, const TagEntry& b) { return a.span.start < b.span.start; });
  std::vector<Span>& item_spans = scratch_.tag_item_spans;
  std::vector<TagSuppressionItem>& suppression = scratch_.tag_suppression;
  item_spans.clear();
  suppression.clear();
  for (const auto& e : entries) {
    item_spans.push_back(e.span);
    suppression.push_back(e.suppression);
  }
  if (auto st = check_start_tag_structure(*ctx_.document, tag_span, name_span, delimiter_start, item_spans)) return st;
  std::vector<bool>& attribute_enabled = scratch_.attribute_enabled;
  attribute_enabled.assign(tag.attrs.size(), true);
  if (auto st = suppress_start_tag(suppression, name_span.end, delimiter_start, ctx_.base, enabled_[index],
                                   attribute_enabled, run_.protector))
    return st;
  if (auto st = associate_start_tag_comments(run_.plan.comment_inventory, *ctx_.document, tag, ctx_.base)) return st;
  // A start tag whose layout is not planned keeps its lines, moved with it
  // (in a body kept as written, where its shift is 0, they stay).
  if (!ctx_.layout_enabled && !ctx_.in_attribute_value) {
    std::uint64_t from = name_span.end;
    bool moves = false;
    for (std::size_t e = 0; e <= entries.size(); ++e) {
      const std::uint64_t to = e < entries.size() ? entries[e].span.start : delimiter_start;
      std::ptrdiff_t last = 0;
      auto moved = move_lines({from, to}, placement_[index].shift, run_.plan.line_breaks, last);
      if (!moved.ok()) return std::move(moved.error());
      moves = moves || moved.value();
      if (e < entries.size()) from = entries[e].span.end;
    }
    if (moves) read_column(tag_span.start);
  }

  const auto* with_body = std::get_if<NodeWithBody>(&node.v);
  if (ctx_.layout_enabled) {
    StartTagLayout layout;
    if (with_body && tag.token.end_index == with_body->end_tag.token.start_index)
      layout.empty_body_end_tag = PlanSpan(doc(with_body->end_tag.token));
    layout.first_item = run_.plan.tag_items.size();
    layout.item_count = entries.size();
    for (auto& e : entries) {
      measure_item(ctx_.document->text(), e.item);
      run_.plan.tag_items.push_back(e.item);
    }
    layout.tag_start = tag_span.start;
    layout.tag_end = tag_span.end;
    layout.name_start = name_span.start;
    layout.name_end = name_span.end;
    layout.delimiter_start = delimiter_start;
    layout.indent = indent;
    run_.plan.tag_layouts.push_back(std::move(layout));
  }
  // The new values go into the plan around the walks of templates nested in
  // other attributes, so that the plan's rewrites come in document order.
  std::vector<ValueRewrite>& values = scratch_.values;
  values.clear();
  if (ctx_.expressions_enabled) {
    AttributeValueContext context{indent, run_.newline, ctx_.base, &run_.cover, &run_.python, run_.memo};
    if (auto st = format_attribute_values(tag, context, values)) return st;
    for (const ValueRewrite& r : values)
      if (auto st = run_.charge(r.text.size())) return st;
  }
  std::size_t next_value = 0;
  const auto write_values_before = [&](std::uint64_t position) {
    for (; next_value < values.size() && values[next_value].start < position; ++next_value)
      run_.plan.add_rewrite(values[next_value].start, values[next_value].end, values[next_value].text);
  };
  for (std::size_t a = 0; a < tag.attrs.size(); ++a) {
    const HtmlAttr& attr = tag.attrs[a];
    if (attr.kind != HtmlAttrKind::Template || !attr.inner_value) continue;
    write_values_before(ctx_.base + attr.token.start_index);
    auto nested = walk_nested(attr, indent, placement_[index].room_inside, attribute_enabled[a]);
    if (!nested.ok()) return std::move(nested.error());
  }
  write_values_before(std::numeric_limits<std::uint64_t>::max());
  if (!with_body) return std::nullopt;

  const auto& end_tag = with_body->end_tag;
  if (auto st = check(end_tag.token, "end tag")) return st;
  if (auto st = check(end_tag.name, "end tag name")) return st;
  if (auto st = associate_end_tag_comments(run_.plan.comment_inventory, end_tag, ctx_.base)) return st;
  const template_parser::TokenText& name = tag.name.content;
  const std::uint64_t body_start = tag_span.end;
  const std::uint64_t body_end = ctx_.base + end_tag.token.start_index;
  if (auto region = is_javascript_type(tag.attrs, name)) {
    const auto& children = with_body->body.elements;
    const bool has_expression =
        std::any_of(children.begin(), children.end(), [](const TemplateElement& c) { return c.expr() != nullptr; });
    run_.plan.embedded_regions.push_back(EmbeddedRegion{
        static_cast<PlanOffset>(body_start), static_cast<PlanOffset>(body_end), static_cast<PlanOffset>(indent),
        region->second, region->first, has_expression, ctx_.kept_as_written});
  }
  const ContainerClass container = container_class(tag);
  const bool raw = container == ContainerClass::Raw;
  if (raw) {
    if (!is_valid_slice(*ctx_.document, body_start, body_end))
      return source_invariant_error(body_start, body_end, "verbatim body is not valid UTF-8 source");
    run_.plan.verbatim_bodies.emplace_back(ctx_.document->text().substr(body_start, body_end - body_start));
  }
  LayoutContext child = ctx_;
  child.first_indent.reset();
  child.closing_indent.reset();
  child.layout_enabled = ctx_.layout_enabled && placement_[index].layout_inside && !raw;
  child.expressions_enabled = ctx_.expressions_enabled && !raw;
  child.kept_as_written = ctx_.kept_as_written || raw;
  // The lines of its body move with its start tag: by its indent against its column.
  child.line_shift = 0;
  child.shift_anchor.reset();
  if (!child.kept_as_written && !ctx_.in_attribute_value) {
    child.line_shift = placement_[index].shift;
    child.shift_anchor = tag_span.start;
  }
  // An end tag that begins its line then stands where its start tag does.
  const bool aligns_end_tag = !child.kept_as_written && placement_[index].begins_line;
  auto final_state = descend(child, with_body->body.elements, tag.token.end_index, end_tag.token.start_index,
                             ParentInfo{name, indent, placement_[index].room_inside, container, aligns_end_tag,
                                        placement_[index].kept_indentation},
                             enabled_[index], 0);
  if (!final_state.ok()) return std::move(final_state.error());
  return suppress_end_tag(end_tag, ctx_.base, final_state.value(), run_.protector);
}

FormatResult<bool> BodyWalk::walk_nested(const HtmlAttr& attr, std::size_t indent, bool room_inside, bool enabled) {
  const Token& inner = *attr.inner_value;
  const auto fragment = unwrap_fragment(inner.content);
  const template_parser::Template* kept = nullptr;
  if (run_.memo) {
    kept = run_.memo->nested_template(fragment.text);
    if (!kept) kept = run_.memo->keep_nested_template(fragment.text);
  }
  std::optional<template_parser::Result<template_parser::Template>> parsed;
  if (!kept) {
    parsed.emplace(template_parser::parse_template(fragment.text));
    if (!parsed->ok())
      return invariant_error("nested template parsed in the outer document but not in the formatter: " +
                             parse_error_display(parsed->error()));
  }
  const template_parser::Template& nested = kept ? *kept : parsed->value();
  TreeComments comments(nested.comments);
  LayoutClassifier classifier;
  LayoutContext child = ctx_;
  child.source = fragment.text;
  child.comments = &comments;
  child.classifier = &classifier;
  child.base = ctx_.base + inner.start_index + fragment.offset;
  child.layout_enabled = ctx_.layout_enabled && room_inside;
  child.line_shift = 0;
  child.shift_anchor.reset();
  child.in_attribute_value = true;
  child.first_indent = indent + (fragment.wrapped ? 2 : 1) * kIndentStep;
  child.closing_indent.reset();
  if (fragment.wrapped) child.closing_indent = indent + kIndentStep;
  const std::size_t depth = template_parser::body_depth(nested);
  return descend(
      child, nested.elements, 0, fragment.text.size(), std::nullopt, enabled,
      depth == 0 ? 0 : template_parser::format_walk_stack(depth, template_parser::text_nesting(fragment.text)));
}

// The walk of the document got the stack its depth needs; a nested
// template needs that of its own from where it starts (`nested_stack`, 0
// for none: the document's own body, or a nested template without bodies).
FormatResult<bool> BodyWalk::descend(const LayoutContext& child, const std::vector<TemplateElement>& body,
                                     std::uint64_t lo, std::uint64_t hi, const std::optional<ParentInfo>& parent,
                                     bool inherited, std::size_t nested_stack) {
  struct DepthGuard {
    std::size_t& depth;
    explicit DepthGuard(std::size_t& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
  } guard(run_.depth);
  if (nested_stack == 0) return layout_document(child, body, lo, hi, parent, inherited, run_);
  std::optional<FormatResult<bool>> result;
  platform::run_with_stack(nested_stack,
                           [&] { result.emplace(layout_document(child, body, lo, hi, parent, inherited, run_)); });
  return std::move(*result);
}

}  // namespace

FormatResult<bool> layout_document(const LayoutContext& context, const std::vector<TemplateElement>& body,
                                   std::uint64_t lo, std::uint64_t hi, const std::optional<ParentInfo>& parent,
                                   bool inherited_enabled, LayoutRun& run) {
  return BodyWalk(context, body, lo, hi, parent, run).run(inherited_enabled);
}

FormatStatus check_replayed_spans(const TextIndex& document, const std::vector<const Node*>& nodes) {
  const SourceView view{&document, document.text(), 0};
  std::vector<const Node*> pending(nodes.rbegin(), nodes.rend());
  std::vector<Span> items;
  while (!pending.empty()) {
    const Node& node = *pending.back();
    pending.pop_back();
    const HtmlStartTag& tag = node.start_tag();
    if (auto st = check_span_matches_source(view, tag.token, "start tag")) return st;
    if (auto st = check_span_matches_source(view, tag.name, "start tag name")) return st;
    if (auto st =
            check_start_tag_delimiter(document, {tag.token.start_index, tag.token.end_index}, tag.is_self_closing))
      return st;
    for (const HtmlAttr& attr : tag.attrs) {
      if (auto st = check_span_matches_source(view, attr.token, "attribute")) return st;
      if (auto st = check_span_matches_source(view, attr.key, "attribute key")) return st;
      if (attr.value)
        if (auto st = check_span_matches_source(view, *attr.value, "attribute value")) return st;
      if (attr.inner_value)
        if (auto st = check_span_matches_source(view, *attr.inner_value, "attribute inner value")) return st;
    }
    for (const auto& c : tag.comments)
      if (auto st = check_span_matches_source(view, c.token, "start tag comment")) return st;
    // The tag's items in order with only white space between, as the walk checks them.
    items.clear();
    for (const HtmlAttr& attr : tag.attrs) items.push_back({attr.token.start_index, attr.token.end_index});
    for (const auto& c : tag.comments) items.push_back({c.token.start_index, c.token.end_index});
    stable_sort_unless_sorted(items, [](Span a, Span b) { return a.start < b.start; });
    items.erase(
        std::unique(items.begin(), items.end(), [](Span a, Span b) { return a.start == b.start && a.end == b.end; }),
        items.end());
    const Span tag_span{tag.token.start_index, tag.token.end_index};
    if (auto st = check_start_tag_structure(document, tag_span, {tag.name.start_index, tag.name.end_index},
                                            tag_span.end - start_tag_delimiter(tag.is_self_closing).size(), items))
      return st;
    const auto* with_body = std::get_if<NodeWithBody>(&node.v);
    if (!with_body) continue;
    if (container_class(tag) == ContainerClass::Raw &&
        !is_valid_slice(document, tag_span.end, with_body->end_tag.token.start_index))
      return source_invariant_error(tag_span.end, with_body->end_tag.token.start_index,
                                    "verbatim body is not valid UTF-8 source");
    if (auto st = check_span_matches_source(view, with_body->end_tag.token, "end tag")) return st;
    if (auto st = check_span_matches_source(view, with_body->end_tag.name, "end tag name")) return st;
    const auto& body = with_body->body.elements;
    if (auto st = check_body_span(view, tag.token.end_index, with_body->end_tag.token.start_index)) return st;
    for (auto child = body.rbegin(); child != body.rend(); ++child) {
      if (auto st = check_element_span(view, local_span(*child))) return st;
      if (const auto* expr = child->expr()) {
        if (auto st = check_span_matches_source(view, expr->token, "expression")) return st;
        if (auto st = check_span_matches_source(view, expr->value, "expression value")) return st;
      } else if (const auto* inner = child->node()) {
        pending.push_back(inner);
      } else if (auto st = check_span_matches_source(view, child->as_text().token, "text")) {
        return st;
      }
    }
  }
  return std::nullopt;
}

std::uint64_t LayoutRun::size_cap() const { return std::min(pass_size_cap(document.size()), kMaxPlannedBytes); }

FormatStatus LayoutRun::charge(std::uint64_t bytes) {
  planned_bytes += bytes;
  if (const std::uint64_t cap = size_cap(); planned_bytes > cap) return grew_past_size_cap(cap);
  return std::nullopt;
}

}  // namespace velto::template_formatter
