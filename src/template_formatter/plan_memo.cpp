#include "template_formatter/plan_memo.h"

#include "template_parser/parser/build_template.h"

namespace velto::template_formatter {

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

}  // namespace velto::template_formatter
