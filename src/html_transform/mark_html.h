#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::html_transform {

struct MarkedPlaceholder {
  std::string id;                             // the placeholder attribute's value as written
  std::string placeholder_html;               // the element, spliced when it stood at depth 0
  std::vector<std::string> added_attributes;  // root attributes when at depth 0, else empty
};

// segments[0] + placeholders[0].placeholder_html + segments[1] + ... gives
// the marked HTML; there is always one more segment than placeholders.
struct MarkResult {
  std::vector<std::string> segments;
  std::vector<MarkedPlaceholder> placeholders;
};

// One forward scan: adds ` name=""` for each root attribute to every start
// tag at depth 0 and cuts the text around `<template placeholder_attr=...>
// </template>` placeholders. Everything else is copied verbatim; malformed
// markup is text. Never fails.
MarkResult mark_html(std::string_view html, std::span<const std::string_view> root_attributes,
                     std::string_view placeholder_attr);

}  // namespace velto::html_transform
