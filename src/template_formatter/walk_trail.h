// Where each element and expression of the document's own tree went in the
// last plan of a run: its span, what its walk read from around it, and the
// records it added, as index ranges into that plan's lists. The next plan
// of the run maps an item back through the pass's edits: one the pass left
// untouched, met in the same surroundings, takes its records from the last
// plan, moved by how far the edits before it moved it, instead of being
// walked again. Keeping a trail costs one small record per item and no copy
// of text or records, so every item can be taken, whatever its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "template_formatter/plan.h"
#include "template_formatter/source_edits.h"
#include "template_formatter/suppression.h"

namespace velto::template_formatter {

// Where the bytes of the text after a pass's edits were in the text before.
class EditShift {
 public:
  EditShift() = default;
  // `edits`: sorted and valid, against the text before.
  explicit EditShift(const std::vector<SourceEdit>& edits);
  // The start, in the text before, of the bytes [start, end) of the text
  // after (start < end), when no edit wrote into them.
  std::optional<std::uint64_t> origin(std::uint64_t start, std::uint64_t end) const;

 private:
  struct Written {
    std::uint64_t start = 0, end = 0;  // what the edit wrote, in the text after
    std::uint64_t back = 0;            // before minus after for offsets past it (modulo 2^64)
  };
  std::vector<Written> written_;
};

// What a walk of an item read besides its own bytes. Equal inputs and equal
// bytes give an equal walk.
struct WalkInputs {
  std::size_t column = 0;   // of the first byte (for an expression: the column its tag is placed at)
  std::size_t tail = 0;     // width left on the last line after it
  std::size_t indent = 0;   // the element's placement
  std::uint16_t flags = 0;  // layout and expressions enabled, layout inside, newline style, start tag on its line, ...
  friend bool operator==(const WalkInputs&, const WalkInputs&) = default;
};

// Index ranges into the lists of a plan that most walks add to.
struct PlanSlice {
  std::uint32_t tag_layouts[2] = {0, 0}, tag_items[2] = {0, 0}, line_breaks[2] = {0, 0},
                expression_rewrites[2] = {0, 0};
};
// And into the lists that few walks add to.
struct RarePlanSlice {
  std::uint32_t embedded_regions[2] = {0, 0}, verbatim_bodies[2] = {0, 0}, protected_ranges[2] = {0, 0};
};

class WalkTrail {
 public:
  // Starts the trail of a new plan. Unless `follow` armed it, the plan
  // takes nothing from the last one, and room is made for `expected`
  // entries.
  void begin_plan(std::size_t expected = 0);
  // Called before planning the text a pass made: the last plan (whose trail
  // was just kept) and the edits that pass applied to its text.
  void follow(const StructuralPlan& last, const std::vector<SourceEdit>& edits);
  // Whether the trail just kept, of the plan of `text`, can give enough to
  // the plan of the text `edits` make of it to be worth holding through that
  // plan with the plan it points into: at least one item in 16 must lie with
  // no edit in it, nor, where its walk read them, between it and the ends of
  // its lines. (A pass that broke a one-line page into lines moved all.)
  bool worth_following(std::string_view text, const std::vector<SourceEdit>& edits) const;
  // The walk of the plan is done, its lists not yet sorted: the trail is
  // kept for the next plan, with a copy of each list the sort will reorder.
  void end_plan(const StructuralPlan& plan);

  // The lines of an item's first and last bytes.
  struct Lines {
    std::size_t first = 0, last = 0;
  };
  // Opens the entry of an item about to be walked, with the plan's list
  // sizes; `close` it with the sizes after its walk (entries close in the
  // reverse order of opening). An entry whose walk protected a range
  // reaching outside the item is not taken. An `exact` entry is taken only
  // with all the same inputs; any other only with the same column and tail
  // when its walk read them (see `read_column`).
  std::size_t open(Span span, const WalkInputs& inputs, Lines lines, bool exact, const StructuralPlan& plan,
                   std::uint64_t charged);
  void close(std::size_t entry, const StructuralPlan& plan, std::uint64_t charged);
  // A walk used the column of a position on `line`, or the width left after
  // a position on `line`. Only a position on an item's first line has a
  // column that depends on where the item stands, and only one on its last
  // line a width that depends on what follows it: the open entries of items
  // starting (ending) on that line read their column (tail).
  void read_column(std::size_t line);
  void read_tail(std::size_t line);
  bool walking() const { return !open_.empty(); }

  // A walk of the last plan of the item now at `span`, with those inputs,
  // that the pass left untouched; null when there is none.
  // One per item of every plan, two trails at a time: kept small. The
  // inputs are held in 32 bits; a walk whose inputs do not fit is not taken.
  struct Entry {
    PlanSpan span;
    PlanSlice slice;
    std::uint32_t rare = kNoRare;                    // its RarePlanSlice, if it added to those lists
    std::uint32_t charged = 0;                       // bytes the walk charged (at most kMaxPlannedBytes)
    std::uint32_t column = 0, tail = 0, indent = 0;  // WalkInputs
    decltype(WalkInputs::flags) flags = 0;
    bool alive : 1 = true;
    bool column_read : 1 = true, tail_read : 1 = true;  // whether the walk depends on column, tail
  };
  static constexpr std::uint32_t kNoRare = std::numeric_limits<std::uint32_t>::max();
  const Entry* taken(Span span, const WalkInputs& inputs) const;
  // The last plan's comments inside the taken walk, placed the same way in
  // `inventory`; false (and nothing placed) unless the comments there are
  // those, moved, and still without a place.
  bool place_comments(const Entry& entry, Span span, CommentInventory& inventory) const;
  // Appends the taken walk's records to `plan`, moved to `span`; its
  // protected ranges go through `protector`. Called between the `open` and
  // `close` of the new entry, which reads what the taken walk read.
  void replay(const Entry& entry, Span span, Lines lines, StructuralPlan& plan, Protector& protector);
  // Walks taken since the plan began.
  std::size_t replays() const { return replays_; }
  // Frees the trail: the next plan takes nothing from the last one.
  void release();

 private:
  // The lists of a plan in the order its walk appended them, where that is
  // not the order of the plan.
  struct WalkOrder {
    std::optional<std::vector<StartTagLayout>> tag_layouts;
    std::optional<std::vector<LineBreak>> line_breaks;
    std::optional<std::vector<ExpressionRewrite>> expression_rewrites;
    std::vector<ProtectedRange> protected_ranges;  // always re-sorted and merged
  };
  // An open entry: where the plan's lists and the run's charge stood when
  // its walk began.
  struct Frame {
    std::size_t entry = 0;
    Lines lines;
    PlanSlice slice;
    RarePlanSlice rare;
    std::uint64_t charged = 0;
    bool exact = false;
  };
  std::vector<Entry> current_, last_;
  std::vector<RarePlanSlice> current_rare_, last_rare_;
  std::vector<Frame> open_;  // entries of the walks in progress, innermost last
  WalkOrder current_order_, last_order_;
  const StructuralPlan* last_plan_ = nullptr;
  EditShift shift_;
  std::size_t replays_ = 0;
  bool kept_ = false, armed_ = false;
};

}  // namespace velto::template_formatter
