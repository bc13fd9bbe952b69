/*
 * Compares a given plan with one walked afresh from the same text, and stops the program when they
 * differ. abort_unless_walked_alike does the walk and hands both plans to plan_difference, which
 * returns a description of the first difference, or an empty string when there is none. The fields
 * overloads turn records into tuples, so that one comparison serves many types. Rewrites and tag
 * layouts have functions of their own, because part of what they compare has to be fetched through
 * the plan that holds the record.
 */
#include "template_formatter/replay_self_check.h"

#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "template_formatter/format_passes.h"

namespace velto::template_formatter {

namespace {

// Only the members listed in these overloads are compared; a member added to a record goes
// unnoticed until it is listed here too.
auto fields(const PlanSpan& s) { return std::tuple(s.start, s.end); }
auto fields(const std::optional<Span>& s) {
  // The flag comes first so that an empty optional differs from a present span 0 to 0; the zeros
  // only fill the places that cannot be read.
  return std::tuple(s.has_value(), s ? s->start : std::uint64_t{0}, s ? s->end : std::uint64_t{0});
}
auto fields(const std::optional<PlanSpan>& s) {
  return std::tuple(s.has_value(), s ? s->start : PlanOffset{0}, s ? s->end : PlanOffset{0});
}
auto fields(const StartTagItem& i) {
  return std::tuple(bool{i.is_comment}, bool{i.has_value}, bool{i.unquoted_value}, fields(i.value), fields(i.attribute),
                    fields(i.key), i.chars, i.key_chars, i.value_chars, bool{i.line_break}, bool{i.key_or_value_break});
}
auto fields(const LineBreak& b) { return std::tuple(b.start, b.end, b.indent, b.keeps_break, b.indentation_from); }
auto fields(const EmbeddedRegion& r) {
  return std::tuple(r.body_start, r.body_end, r.indent, r.language, r.tag, r.has_expression_child, r.inside_kept_body);
}
// A view saves a copy; it is good only while the string lives, which holds for the references
// compared below.
auto fields(const std::string& s) { return std::string_view(s); }
auto fields(const ProtectedRange& r) { return std::tuple(r.start, r.end, r.from_skip); }

// The overloads have to stand above this template: for a std::string, lookup by argument type
// searches only namespace std and would not find one declared later.
template <class T>
bool same(const T& a, const T& b) {
  return fields(a) == fields(b);
}

template <class T>
std::string list_difference(const char* name, const std::vector<T>& a, const std::vector<T>& b) {
  // Equal sizes are settled first, since the loop uses one index for both lists. Three records
  // against two give "line breaks: 3 records against 2".
  if (a.size() != b.size())
    return std::string(name) + ": " + std::to_string(a.size()) + " records against " + std::to_string(b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i])) return std::string(name) + ": record " + std::to_string(i) + " differs";
  return "";
}

std::string rewrite_difference(const StructuralPlan& a, const StructuralPlan& b) {
  const auto& x = a.expression_rewrites;
  const auto& y = b.expression_rewrites;
  if (x.size() != y.size())
    return "expression rewrites: " + std::to_string(x.size()) + " records against " + std::to_string(y.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    if (std::tuple(x[i].start, x[i].end, a.text_of(x[i])) != std::tuple(y[i].start, y[i].end, b.text_of(y[i])))
      return "expression rewrites: record " + std::to_string(i) + " differs";
  return "";
}

std::string layout_difference(const StructuralPlan& a, const StructuralPlan& b) {
  if (a.tag_layouts.size() != b.tag_layouts.size())
    return "tag layouts: " + std::to_string(a.tag_layouts.size()) + " records against " +
           std::to_string(b.tag_layouts.size());
  for (std::size_t i = 0; i < a.tag_layouts.size(); ++i) {
    const StartTagLayout& x = a.tag_layouts[i];
    const StartTagLayout& y = b.tag_layouts[i];
    const auto xs = a.items_of(x), ys = b.items_of(y);
    // The item counts are part of the tuple, so the loop below runs only when both sides have the
    // same number and `ys[k]` is in range. It stops at the first item that differs.
    bool alike =
        std::tuple(fields(x.empty_body_end_tag), x.tag_start, x.tag_end, x.name_start, x.name_end, x.delimiter_start,
                   x.indent, xs.size()) == std::tuple(fields(y.empty_body_end_tag), y.tag_start, y.tag_end,
                                                      y.name_start, y.name_end, y.delimiter_start, y.indent, ys.size());
    for (std::size_t k = 0; alike && k < xs.size(); ++k) alike = fields(xs[k]) == fields(ys[k]);
    if (!alike) return "tag layouts: record " + std::to_string(i) + " differs";
  }
  return "";
}

}  // namespace

std::string plan_difference(const StructuralPlan& a, const StructuralPlan& b) {
  // The list is built before the loop starts, so all of these comparisons run even when the first
  // one finds a difference. Their order decides only which difference is reported.
  for (std::string d :
       {layout_difference(a, b), list_difference("line breaks", a.line_breaks, b.line_breaks), rewrite_difference(a, b),
        list_difference("protected ranges", a.protected_ranges, b.protected_ranges),
        list_difference("embedded regions", a.embedded_regions, b.embedded_regions),
        list_difference("verbatim bodies", a.verbatim_bodies, b.verbatim_bodies)})
    if (!d.empty()) return d;
  // This check must come before the loop, which watches only the end of the first inventory and
  // would otherwise run past a shorter second one.
  if (a.comment_inventory.size() != b.comment_inventory.size()) return "comment inventory: sizes differ";
  // The two inventories are walked in step, which relies on both giving their entries in the same
  // order.
  for (auto x = a.comment_inventory.begin(), y = b.comment_inventory.begin(); x != a.comment_inventory.end(); ++x, ++y)
    if (x->first != y->first || x->second.content != y->second.content || x->second.kind != y->second.kind ||
        x->second.association != y->second.association || fields(x->second.container) != fields(y->second.container) ||
        fields(x->second.owner) != fields(y->second.owner))
      return "comment inventory: the comment at " + std::to_string(x->first.start) + " differs";
  return "";
}

void abort_unless_walked_alike(const StructuralPlan& plan, std::string_view text,
                               const template_parser::Template& parsed, const PythonBridge& python) {
  auto walked = plan_structural_edits(text, parsed, python, nullptr);
  // A walk that fails counts as a difference too, because a plan exists for a text that the walk
  // could not plan.
  const std::string difference =
      walked.ok() ? plan_difference(plan, walked.value()) : "the walk failed: " + walked.error().message;
  if (difference.empty()) return;
  // The length is passed along because a string_view need not end in a null character. The report
  // goes to stderr before the abort, which gives no later chance to write it.
  std::fprintf(stderr, "replayed plan differs from a walked one: %s\n--- text ---\n%.*s\n--- end ---\n",
               difference.c_str(), static_cast<int>(text.size()), text.data());
  std::abort();
}

}  // namespace velto::template_formatter
