#include "template_formatter/walk_trail.h"

#include <algorithm>
#include <limits>

#include "template_formatter/plan_shift.h"
#include "text/line_index.h"

namespace velto::template_formatter {

namespace {

std::uint32_t index(std::size_t n) { return static_cast<std::uint32_t>(n); }

static_assert(sizeof(WalkTrail::Entry) <= 64, "a trail holds one entry per item");

// Where each of the plan's lists ends now: `end` 0 when a walk opens, 1 when
// it closes.
void mark_slice(PlanSlice& slice, int end, const StructuralPlan& plan) {
  slice.tag_layouts[end] = index(plan.tag_layouts.size());
  slice.tag_items[end] = index(plan.tag_items.size());
  slice.line_breaks[end] = index(plan.line_breaks.size());
  slice.expression_rewrites[end] = index(plan.expression_rewrites.size());
}

void mark_slice(RarePlanSlice& slice, int end, const StructuralPlan& plan) {
  slice.embedded_regions[end] = index(plan.embedded_regions.size());
  slice.verbatim_bodies[end] = index(plan.verbatim_bodies.size());
  slice.protected_ranges[end] = index(plan.protected_ranges.size());
}

bool is_empty(const std::uint32_t (&range)[2]) { return range[0] == range[1]; }
bool is_empty(const RarePlanSlice& s) {
  return is_empty(s.embedded_regions) && is_empty(s.verbatim_bodies) && is_empty(s.protected_ranges);
}

}  // namespace

EditShift::EditShift(const std::vector<SourceEdit>& edits) {
  written_.reserve(edits.size());
  std::uint64_t back = 0;  // before minus after, modulo 2^64
  for (const SourceEdit& e : edits) {
    const std::uint64_t start = e.start - back;
    back += (e.end - e.start) - e.replacement.size();
    written_.push_back(Written{start, start + e.replacement.size(), back});
  }
}

std::optional<std::uint64_t> EditShift::origin(std::uint64_t start, std::uint64_t end) const {
  // The first edit that does not end at or before `start`.
  auto it = std::partition_point(written_.begin(), written_.end(), [&](const Written& w) { return w.end <= start; });
  if (it != written_.end() && it->start < end) return std::nullopt;
  const std::uint64_t back = it == written_.begin() ? 0 : std::prev(it)->back;
  return start + back;
}

void WalkTrail::begin_plan(std::size_t expected) {
  if (armed_) {
    last_ = std::move(current_);
    last_rare_ = std::move(current_rare_);
    last_order_ = std::move(current_order_);
    // A plan that follows the last one is about as large.
    expected = last_.size() + last_.size() / 16;
  } else {
    release();
  }
  armed_ = kept_ = false;
  replays_ = 0;
  // Sized once rather than doubled into, which would leave up to half of it
  // spare.
  current_ = {};
  current_.reserve(expected);
  current_rare_ = {};
  open_.clear();
  current_order_ = {};
}

void WalkTrail::release() {
  current_ = {};
  last_ = {};
  current_rare_ = {};
  last_rare_ = {};
  open_ = {};
  current_order_ = {};
  last_order_ = {};
  last_plan_ = nullptr;
  armed_ = kept_ = false;
}

void WalkTrail::follow(const StructuralPlan& last, const std::vector<SourceEdit>& edits) {
  if (!kept_) return;
  armed_ = true;
  last_plan_ = &last;
  shift_ = EditShift(edits);
}

bool WalkTrail::worth_following(std::string_view text, const std::vector<SourceEdit>& edits) const {
  if (!kept_ || current_.empty()) return false;
  const LineIndex lines(text);
  const auto line_end = [&](std::uint64_t offset) -> std::uint64_t {
    const std::size_t line = lines.line_of(offset);
    return line + 1 < lines.line_count() ? lines.line_start(line + 1) : text.size();
  };
  std::size_t takeable = 0;
  for (const Entry& e : current_) {
    if (!e.alive) continue;
    const std::uint64_t lo = e.column_read ? lines.line_start(lines.line_of(e.span.start)) : e.span.start;
    const std::uint64_t hi = e.tail_read ? line_end(e.span.end) : e.span.end;
    // Valid edits neither overlap nor go back: their ends rise with their starts.
    const auto next = std::partition_point(edits.begin(), edits.end(), [&](const SourceEdit& s) { return s.end < lo; });
    if (next == edits.end() || next->start > hi) ++takeable;
  }
  return takeable > 0 && takeable >= current_.size() / 16;
}

void WalkTrail::end_plan(const StructuralPlan& plan) {
  // The trail counts records in 32 bits: a plan past that keeps none.
  const std::size_t most = std::max({plan.tag_layouts.size(), plan.tag_items.size(), plan.line_breaks.size(),
                                     plan.expression_rewrites.size(), plan.embedded_regions.size(),
                                     plan.verbatim_bodies.size(), plan.protected_ranges.size()});
  kept_ = most <= std::numeric_limits<std::uint32_t>::max();
  // The last plan's trail is read no more: its memory goes now, not when
  // the next plan begins.
  last_ = {};
  last_rare_ = {};
  last_order_ = {};
  last_plan_ = nullptr;
  // Held through the next plan: room a trail grown by doubling has spare
  // goes (one whose size was known from the last is not copied again).
  if (current_.capacity() - current_.size() > current_.size() / 8) current_.shrink_to_fit();
  const auto keep = [](auto& copy, const auto& list, auto start) {
    if (!std::is_sorted(list.begin(), list.end(), [&](const auto& a, const auto& b) { return start(a) < start(b); }))
      copy = list;
  };
  keep(current_order_.tag_layouts, plan.tag_layouts, [](const StartTagLayout& t) { return t.tag_start; });
  keep(current_order_.line_breaks, plan.line_breaks, [](const LineBreak& b) { return b.start; });
  keep(current_order_.expression_rewrites, plan.expression_rewrites,
       [](const ExpressionRewrite& r) { return r.start; });
  current_order_.protected_ranges = plan.protected_ranges;
}

std::size_t WalkTrail::open(Span span, const WalkInputs& inputs, Lines lines, bool exact, const StructuralPlan& plan,
                            std::uint64_t charged) {
  Entry e;
  e.span = PlanSpan(span);
  constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max();
  e.alive = inputs.column <= most && inputs.tail <= most && inputs.indent <= most;
  e.column = static_cast<std::uint32_t>(inputs.column);
  e.tail = static_cast<std::uint32_t>(inputs.tail);
  e.indent = static_cast<std::uint32_t>(inputs.indent);
  e.flags = inputs.flags;
  e.column_read = e.tail_read = exact;
  current_.push_back(e);
  Frame f{current_.size() - 1, lines, {}, {}, charged, exact};
  mark_slice(f.slice, 0, plan);
  mark_slice(f.rare, 0, plan);
  open_.push_back(f);
  return current_.size() - 1;
}

// Items nest: an inner item starts on its outer item's first line or later
// and ends on its last line or earlier, so the entries to mark are the
// innermost ones, up to the first that does not start (end) on `line`.
void WalkTrail::read_column(std::size_t line) {
  for (auto f = open_.rbegin(); f != open_.rend() && f->lines.first == line; ++f) {
    Entry& e = current_[f->entry];
    if (e.column_read && !f->exact) break;  // marked with all it sits in on this line
    e.column_read = true;
  }
}

void WalkTrail::read_tail(std::size_t line) {
  for (auto f = open_.rbegin(); f != open_.rend() && f->lines.last == line; ++f) {
    Entry& e = current_[f->entry];
    if (e.tail_read && !f->exact) break;
    e.tail_read = true;
  }
}

void WalkTrail::close(std::size_t entry, const StructuralPlan& plan, std::uint64_t charged) {
  Entry& e = current_[entry];
  // Entries close innermost first: the frame is the last one.
  if (open_.empty() || open_.back().entry != entry) {
    e.alive = false;
    return;
  }
  Frame f = open_.back();
  open_.pop_back();
  e.slice = f.slice;
  mark_slice(e.slice, 1, plan);
  mark_slice(f.rare, 1, plan);
  // Charges stop at kMaxPlannedBytes, whatever the plan.
  e.charged = static_cast<std::uint32_t>(charged - f.charged);
  if (!is_empty(f.rare)) {
    e.rare = index(current_rare_.size());
    current_rare_.push_back(f.rare);
  }
  for (std::size_t i = f.rare.protected_ranges[0]; i < f.rare.protected_ranges[1]; ++i)
    if (plan.protected_ranges[i].start < e.span.start || plan.protected_ranges[i].end > e.span.end) e.alive = false;
}

const WalkTrail::Entry* WalkTrail::taken(Span span, const WalkInputs& inputs) const {
  if (!last_plan_ || span.start >= span.end) return nullptr;
  const auto from = shift_.origin(span.start, span.end);
  if (!from) return nullptr;
  auto it = std::partition_point(last_.begin(), last_.end(), [&](const Entry& e) { return e.span.start < *from; });
  if (it == last_.end() || it->span.start != *from || !it->alive) return nullptr;
  if (it->span.end - it->span.start != span.end - span.start) return nullptr;
  if (it->indent != inputs.indent || it->flags != inputs.flags || (it->column_read && it->column != inputs.column) ||
      (it->tail_read && it->tail != inputs.tail))
    return nullptr;
  return &*it;
}

bool WalkTrail::place_comments(const Entry& entry, Span span, CommentInventory& inventory) const {
  const std::uint64_t by = span.start - entry.span.start;
  auto [was, was_end] = comments_in(last_plan_->comment_inventory, entry.span);
  auto [now, now_end] = comments_in(inventory, span);
  auto n = now;
  for (auto w = was;; ++w, ++n) {
    if (w == was_end || n == now_end) {
      if (w != was_end || n != now_end) return false;
      break;
    }
    const auto& [wk, we] = *w;
    const auto& [nk, ne] = *n;
    if (wk.end > entry.span.end || !within(we.container, entry.span) || !within(we.owner, entry.span)) return false;
    if (nk.start != wk.start + by || nk.end != wk.end + by || nk.kind != wk.kind || ne.association || ne.container ||
        ne.owner)
      return false;
  }
  for (; was != was_end; ++was, ++now) {
    now->second.association = was->second.association;
    now->second.container = moved(was->second.container, by);
    now->second.owner = moved(was->second.owner, by);
  }
  return true;
}

void WalkTrail::replay(const Entry& entry, Span span, Lines lines, StructuralPlan& plan, Protector& protector) {
  ++replays_;
  if (entry.column_read) read_column(lines.first);
  if (entry.tail_read) read_tail(lines.last);
  const std::uint64_t by = span.start - entry.span.start;
  const StructuralPlan& last = *last_plan_;
  const auto take = [&](auto& list, const auto& records, const std::uint32_t(&range)[2]) {
    append_shifted(list, records, range[0], range[1], by);
  };
  // The layouts' items come along, at the end of the plan's list of them.
  const std::size_t first_layout = plan.tag_layouts.size();
  const std::size_t item_base = plan.tag_items.size();
  take(plan.tag_items, last.tag_items, entry.slice.tag_items);
  take(plan.tag_layouts, last_order_.tag_layouts ? *last_order_.tag_layouts : last.tag_layouts,
       entry.slice.tag_layouts);
  for (std::size_t i = first_layout; i < plan.tag_layouts.size(); ++i)
    plan.tag_layouts[i].first_item = index(plan.tag_layouts[i].first_item - entry.slice.tag_items[0] + item_base);
  take(plan.line_breaks, last_order_.line_breaks ? *last_order_.line_breaks : last.line_breaks,
       entry.slice.line_breaks);
  // Each rewrite's text goes after the plan's own.
  const auto& rewrites = last_order_.expression_rewrites ? *last_order_.expression_rewrites : last.expression_rewrites;
  for (std::uint32_t i = entry.slice.expression_rewrites[0]; i < entry.slice.expression_rewrites[1]; ++i) {
    const ExpressionRewrite& r = rewrites[i];
    plan.add_rewrite(r.start + by, r.end + by, last.text_of(r));
  }
  if (entry.rare == kNoRare) return;
  const RarePlanSlice& rare = last_rare_[entry.rare];
  take(plan.embedded_regions, last.embedded_regions, rare.embedded_regions);
  take(plan.verbatim_bodies, last.verbatim_bodies, rare.verbatim_bodies);
  for (std::uint32_t i = rare.protected_ranges[0]; i < rare.protected_ranges[1]; ++i) {
    const ProtectedRange& r = last_order_.protected_ranges[i];
    protector.protect(r.start + by, r.end + by, r.from_skip);
  }
}

}  // namespace velto::template_formatter
