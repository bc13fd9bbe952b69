#include "template_formatter/plan_memo.h"

#include "template_formatter/plan_shift.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_formatter {

namespace {

// The records a list gained since `from`, moved by `by`.
template <class T>
std::vector<T> gained(const std::vector<T>& list, std::size_t from, std::uint64_t by) {
  std::vector<T> out(list.begin() + static_cast<std::ptrdiff_t>(from), list.end());
  for (T& record : out) shift(record, by);
  return out;
}

}  // namespace

// Nested trees may be in use up the walk, so a full memo stops growing
// instead of starting over.
bool PlanMemo::has_room(std::size_t bytes) {
  if (held_ + bytes > budget_) return false;
  held_ += bytes;
  return true;
}

const template_parser::Template* PlanMemo::nested_template(std::string_view text) const {
  auto found = nested_.find(text);
  return found == nested_.end() ? nullptr : &found->second;
}

const template_parser::Template* PlanMemo::keep_nested_template(std::string_view text) {
  // A tree costs a few times its text.
  if (!has_room(8 * text.size() + 64)) return nullptr;
  auto [slot, inserted] = nested_.try_emplace(std::string(text));
  if (!inserted) return &slot->second;
  auto parsed = template_parser::parse_template(slot->first);
  if (!parsed.ok()) {
    nested_.erase(slot);
    return nullptr;
  }
  slot->second = std::move(parsed.value());
  return &slot->second;
}

const std::optional<std::string>* PlanMemo::attribute_value(std::string_view key) const {
  auto found = values_.find(key);
  return found == values_.end() ? nullptr : &found->second;
}

void PlanMemo::keep_attribute_value(std::string_view key, std::optional<std::string> text) {
  if (!has_room(key.size() + (text ? text->size() : 0) + 64)) return;
  values_.emplace(std::string(key), std::move(text));
}

const PlanMemo::WalkedElement* PlanMemo::walked_element(std::string_view key) const {
  auto found = elements_.find(key);
  return found == elements_.end() ? nullptr : &found->second;
}

void PlanMemo::keep_walked_element(std::string_view key, WalkedElement walked) {
  std::size_t bytes = key.size() + 256;
  bytes += walked.tag_layouts.size() * sizeof(StartTagLayout) + walked.tag_items.size() * sizeof(StartTagItem);
  bytes += walked.line_breaks.size() * sizeof(LineBreak) + walked.embedded_regions.size() * sizeof(EmbeddedRegion);
  for (const auto& r : walked.expression_rewrites) bytes += sizeof r + r.text.size();
  for (const auto& v : walked.verbatim_bodies) bytes += sizeof v + v.size();
  bytes += walked.comments.size() * sizeof(PlacedComment);
  if (!has_room(bytes)) return;
  elements_.emplace(std::string(key), std::move(walked));
}

PlanMemo::PlanMark PlanMemo::mark(const StructuralPlan& plan) {
  return {plan.tag_layouts.size(), plan.tag_items.size(), plan.line_breaks.size(), plan.expression_rewrites.size(),
          plan.embedded_regions.size(), plan.verbatim_bodies.size()};
}

PlanMemo::WalkedElement PlanMemo::gained_since(const StructuralPlan& plan, const PlanMark& mark,
                                               std::uint64_t origin) {
  const std::uint64_t back = std::uint64_t{0} - origin;
  WalkedElement walked;
  walked.tag_layouts = gained(plan.tag_layouts, mark.tag_layouts, back);
  walked.tag_items = gained(plan.tag_items, mark.tag_items, back);
  for (StartTagLayout& t : walked.tag_layouts) t.first_item -= mark.tag_items;
  walked.line_breaks = gained(plan.line_breaks, mark.line_breaks, back);
  walked.expression_rewrites = gained(plan.expression_rewrites, mark.expression_rewrites, back);
  walked.embedded_regions = gained(plan.embedded_regions, mark.embedded_regions, back);
  walked.verbatim_bodies = gained(plan.verbatim_bodies, mark.verbatim_bodies, back);
  return walked;
}

bool PlanMemo::take_comments(const CommentInventory& inventory, Span element, WalkedElement& walked) {
  const std::uint64_t back = std::uint64_t{0} - element.start;
  auto [it, last] = comments_in(inventory, element);
  for (; it != last; ++it) {
    const auto& [key, entry] = *it;
    if (key.end > element.end || !within(entry.container, element) || !within(entry.owner, element)) return false;
    walked.comments.push_back(PlacedComment{key.start + back, key.end + back, key.kind, entry.association,
                                            moved(entry.container, back), moved(entry.owner, back)});
  }
  return true;
}

bool PlanMemo::comments_fit(const CommentInventory& inventory, const WalkedElement& walked, Span element) {
  auto [it, last] = comments_in(inventory, element);
  for (const PlacedComment& c : walked.comments) {
    if (it == last) return false;
    const auto& [key, entry] = *it;
    if (key.start != c.start + element.start || key.end != c.end + element.start || key.kind != c.kind ||
        entry.association || entry.container || entry.owner)
      return false;
    ++it;
  }
  return it == last;
}

void PlanMemo::place_comments(CommentInventory& inventory, const WalkedElement& walked, Span element) {
  auto it = comments_in(inventory, element).first;
  for (const PlacedComment& c : walked.comments) {
    InventoryEntry& entry = (it++)->second;
    entry.association = c.association;
    entry.container = moved(c.container, element.start);
    entry.owner = moved(c.owner, element.start);
  }
}

void PlanMemo::replay(const WalkedElement& walked, std::uint64_t origin, StructuralPlan& plan) {
  const auto all = [&](auto& list, const auto& records) { append_shifted(list, records, 0, records.size(), origin); };
  const std::size_t first_layout = plan.tag_layouts.size(), item_base = plan.tag_items.size();
  all(plan.tag_items, walked.tag_items);
  all(plan.tag_layouts, walked.tag_layouts);
  for (std::size_t i = first_layout; i < plan.tag_layouts.size(); ++i) plan.tag_layouts[i].first_item += item_base;
  all(plan.line_breaks, walked.line_breaks);
  all(plan.expression_rewrites, walked.expression_rewrites);
  all(plan.embedded_regions, walked.embedded_regions);
  all(plan.verbatim_bodies, walked.verbatim_bodies);
}

}  // namespace velto::template_formatter
