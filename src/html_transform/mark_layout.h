#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace velto::html_transform {

// One placeholder element, as offsets into the input.
struct PlaceholderSpan {
  std::size_t begin = 0;     // at its `<template`
  std::size_t end = 0;       // after its end tag's `>`
  std::size_t id_begin = 0;  // the placeholder attribute's value text
  std::size_t id_end = 0;
  bool at_root = false;  // stood at depth 0, so it is spliced and gets the root attributes
};

// Where the marker scan splices and cuts, without copying anything: callers
// assemble the pieces in whatever string type they need.
struct MarkLayout {
  std::vector<std::size_t> splices;  // increasing offsets where the root attribute text goes
  std::vector<PlaceholderSpan> placeholders;
};

// The single forward scan behind mark_html. Never fails.
MarkLayout mark_layout(std::string_view html, std::string_view placeholder_attr);

// Walks the input range [begin, end) in order: `input(from, to)` for each run
// of input bytes (possibly empty) and `splice()` at each splice point inside
// the range. `next_splice` is the caller's cursor into layout.splices; ranges
// must be visited in input order.
template <class Input, class Splice>
void for_each_piece(const MarkLayout& layout, std::size_t& next_splice, std::size_t begin, std::size_t end,
                    Input&& input, Splice&& splice) {
  std::size_t at = begin;
  while (next_splice < layout.splices.size() && layout.splices[next_splice] <= end) {
    std::size_t point = layout.splices[next_splice++];
    input(at, point);
    splice();
    at = point;
  }
  input(at, end);
}

}  // namespace velto::html_transform
