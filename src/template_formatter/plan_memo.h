// What the passes of one formatting run would otherwise work out again and
// again: most of the text comes back unchanged from one pass to the next, so
// the parses of templates nested in attribute values, the new texts of
// attribute values and what the walk of a whole element planned are kept by
// their content. Answers are the same as computing afresh; the memory is
// bounded.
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

  explicit PlanMemo(std::size_t budget = kMemoryBudget) : budget_(budget) {}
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

  // A comment of the inventory inside an element, and the place the walk
  // of that element tied it to, in offsets from the element's start.
  struct PlacedComment {
    std::uint64_t start = 0, end = 0;
    CommentKind kind = CommentKind::TemplateComment;
    std::optional<AssociationKind> association;
    std::optional<Span> container, owner;
  };
  // What the walk of one element added to the plan, in offsets from the
  // element's start, and the bytes it charged.
  struct WalkedElement {
    std::vector<StartTagLayout> tag_layouts;  // their items index `tag_items`
    std::vector<StartTagItem> tag_items;
    std::vector<LineBreak> line_breaks;
    std::vector<ExpressionRewrite> expression_rewrites;
    std::vector<EmbeddedRegion> embedded_regions;
    std::vector<std::string> verbatim_bodies;
    std::vector<PlacedComment> comments;
    std::uint64_t planned_bytes = 0;
  };
  const WalkedElement* walked_element(std::string_view key) const;
  void keep_walked_element(std::string_view key, WalkedElement walked);

  // Whether a kept element is replayed (else every element is walked, and
  // what is walked is still kept), and which were replayed since the list
  // was last reset: a replayed element skips the checks of its spans
  // against the text.
  void set_replaying(bool on) { replaying_ = on; }
  // Whether walks of elements are kept by content at all: a run's passes
  // take them from the last plan instead (see WalkTrail).
  void set_keeping_elements(bool on) { keeping_elements_ = on; }
  bool keeping_elements() const { return keeping_elements_; }
  bool replaying() const { return replaying_; }
  void note_replay(const template_parser::Node& node) { replayed_.push_back(&node); }
  std::size_t replays() const { return replayed_.size(); }
  const std::vector<const template_parser::Node*>& replayed() const { return replayed_; }
  void reset_replays() { replayed_.clear(); }

  // Where the last plan of the run walked what (see WalkTrail).
  WalkTrail& trail() { return trail_; }

  // Where the lists of a plan end, to take what a walk appends after.
  struct PlanMark {
    std::size_t tag_layouts = 0, tag_items = 0, line_breaks = 0, expression_rewrites = 0, embedded_regions = 0,
                verbatim_bodies = 0;
  };
  static PlanMark mark(const StructuralPlan& plan);
  // What `plan` gained since `mark`, in offsets from `origin`.
  static WalkedElement gained_since(const StructuralPlan& plan, const PlanMark& mark, std::uint64_t origin);
  // Appends `walked` to `plan`, its offsets taken from `origin`.
  static void replay(const WalkedElement& walked, std::uint64_t origin, StructuralPlan& plan);
  // The comments of `inventory` inside `element` with their places, into
  // `walked`; false when a place lies outside the element (then the walk is
  // not kept).
  static bool take_comments(const CommentInventory& inventory, Span element, WalkedElement& walked);
  // Whether the comments of `inventory` inside `element` are those of
  // `walked`, moved to the element's start, and still without a place: then
  // placing them as `walked` did is what a walk would do.
  static bool comments_fit(const CommentInventory& inventory, const WalkedElement& walked, Span element);
  // Places them (after comments_fit).
  static void place_comments(CommentInventory& inventory, const WalkedElement& walked, Span element);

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
  std::size_t held_ = 0;
  bool replaying_ = true;
  bool keeping_elements_ = true;
  std::vector<const template_parser::Node*> replayed_;
  WalkTrail trail_;
  Map<template_parser::Template> nested_;
  Map<std::optional<std::string>> values_;
  Map<WalkedElement> elements_;
};

}  // namespace velto::template_formatter
