// Moving plan records to another place in the text: every document offset
// of a record moves by `by` (modulo 2^64, so that subtracting one start and
// adding another is exact; a record's offsets, modulo 2^32, stay exact too,
// since where they land fits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "template_formatter/plan.h"

namespace velto::template_formatter {

inline void shift(Span& s, std::uint64_t by) {
  s.start += by;
  s.end += by;
}
inline void shift(PlanOffset& offset, std::uint64_t by) { offset = static_cast<PlanOffset>(offset + by); }
inline void shift(PlanSpan& s, std::uint64_t by) {
  shift(s.start, by);
  shift(s.end, by);
}
inline void shift(StartTagItem& item, std::uint64_t by) {
  shift(item.attribute, by);
  if (item.has_value) shift(item.value, by);
  if (!item.is_comment) shift(item.key, by);
}
// Its items are moved with the plan's list of them.
inline void shift(StartTagLayout& t, std::uint64_t by) {
  if (t.empty_body_end_tag) shift(*t.empty_body_end_tag, by);
  shift(t.tag_start, by);
  shift(t.tag_end, by);
  shift(t.name_start, by);
  shift(t.name_end, by);
  shift(t.delimiter_start, by);
}
inline void shift(LineBreak& b, std::uint64_t by) {
  shift(b.start, by);
  shift(b.end, by);
  if (b.indentation_from != kNoIndentation) shift(b.indentation_from, by);
}
// Its text is placed with the plan's rewrite text.
inline void shift(ExpressionRewrite& r, std::uint64_t by) {
  shift(r.start, by);
  shift(r.end, by);
}
inline void shift(EmbeddedRegion& r, std::uint64_t by) {
  shift(r.body_start, by);
  shift(r.body_end, by);
}
inline void shift(std::string&, std::uint64_t) {}

inline std::optional<Span> moved(std::optional<Span> s, std::uint64_t by) {
  if (s) shift(*s, by);
  return s;
}

// Whether an optional span lies inside `element` (an absent one does).
inline bool within(const std::optional<Span>& s, Span element) {
  return !s || (element.start <= s->start && s->start <= s->end && s->end <= element.end);
}

// Appends records [from, to) of `records`, moved by `by`.
template <class T>
void append_shifted(std::vector<T>& list, const std::vector<T>& records, std::size_t from, std::size_t to,
                    std::uint64_t by) {
  for (std::size_t i = from; i < to; ++i) {
    list.push_back(records[i]);
    shift(list.back(), by);
  }
}

}  // namespace velto::template_formatter
