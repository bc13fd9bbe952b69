// What the passes of one formatting run would otherwise work out again and
// again: most of the text comes back unchanged from one pass to the next, so
// the parses of templates nested in attribute values and the new texts of
// attribute values are kept by their content, and the walks of the last plan
// by where they were (WalkTrail). Answers are the same as computing afresh;
// the memory is bounded.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "template_formatter/plan.h"
#include "template_formatter/walk_trail.h"
#include "template_parser/ast.h"

namespace velto::template_formatter {

class PlanMemo {
 public:
  static constexpr std::size_t kMemoryBudget = std::size_t{32} << 20;

  explicit PlanMemo(std::size_t budget = kMemoryBudget, bool keeps_walks = true)
      : budget_(budget), keeps_walks_(keeps_walks) {}
  PlanMemo(const PlanMemo&) = delete;
  PlanMemo& operator=(const PlanMemo&) = delete;

  // The parse of a nested template's text, kept while there is room. The
  // tree refers to the memo's own copy of the text, so it outlives the pass
  // text it came from. Null when the text was never parsed successfully.
  const template_parser::Template* nested_template(std::string_view text) const;
  // Keeps the parse of `text`; null when there is no room (parse it afresh
  // then). Parsed from the kept copy of `text`.
  const template_parser::Template* keep_nested_template(std::string_view text);

  // The attribute value rewrite under `key` (absent: never asked; an absent
  // text inside: the value is left as it is).
  const std::optional<std::string>* attribute_value(std::string_view key) const;
  void keep_attribute_value(std::string_view key, std::optional<std::string> text);

  // Whether walks are taken from the last plan (else every item is walked,
  // and its walk still kept for the next plan), and which elements were
  // taken since the list was last reset: a taken element skips the checks
  // of its spans against the text.
  void set_replaying(bool on) { replaying_ = on; }
  bool replaying() const { return replaying_; }
  void note_replay(const template_parser::Node& node) { replayed_.push_back(&node); }
  std::size_t replays() const { return replayed_.size(); }
  const std::vector<const template_parser::Node*>& replayed() const { return replayed_; }
  void reset_replays() { replayed_.clear(); }

  // Where the last plan of the run walked what (see WalkTrail); unless the
  // run keeps no walks, when every plan walks every item afresh.
  WalkTrail& trail() { return trail_; }
  bool keeps_walks() const { return keeps_walks_; }

  // The record counts of the run's last plan, as its walk left them: the
  // next plan is about as large, so its lists are sized once rather than
  // doubled into, which would leave up to half of them spare.
  struct PlanSizes {
    std::size_t tag_layouts = 0, tag_items = 0, line_breaks = 0, expression_rewrites = 0, rewrite_text = 0,
                protected_ranges = 0;
  };
  const std::optional<PlanSizes>& last_plan_sizes() const { return last_plan_sizes_; }
  void set_last_plan_sizes(const PlanSizes& sizes) { last_plan_sizes_ = sizes; }

 private:
  bool has_room(std::size_t bytes);

  // Looked up by views, without a copy of the key.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <class V>
  using Map = std::unordered_map<std::string, V, Hash, std::equal_to<>>;

  const std::size_t budget_;
  const bool keeps_walks_;
  std::size_t held_ = 0;
  bool replaying_ = true;
  std::vector<const template_parser::Node*> replayed_;
  WalkTrail trail_;
  std::optional<PlanSizes> last_plan_sizes_;
  Map<template_parser::Template> nested_;
  Map<std::optional<std::string>> values_;
};

}  // namespace velto::template_formatter
