#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "markup/read_error.h"

namespace velto::html_transform {

struct TransformSettings {
  std::span<const std::string_view> root_attributes;  // added to tags at depth 0
  std::span<const std::string_view> all_attributes;   // added to every start and empty tag
  std::optional<std::string_view> tracked_attribute;  // report what was added to tags carrying it
  bool check_end_names = false;
};

// One entry of the tracked-attribute map: a value of the tracked attribute
// and the names added to the last tag that carried it.
struct CapturedAttributes {
  std::string value;
  std::vector<std::string> added;
};

struct TransformResult {
  std::string html;
  // Distinct values in order of first occurrence; a later tag with the same
  // value replaces the names.
  std::vector<CapturedAttributes> captured;
  // Set when the reader rejected the input; html and captured are then empty.
  std::optional<markup::ReadError> error;
};

// Re-serializes `html` through the markup reader and writer, adding the
// attributes as ` name=""`. Void elements are written self-closing and their
// end tags dropped (with check_end_names they are never expected to close);
// script, style, textarea and title bodies pass as text.
TransformResult transform_html(std::string_view html, const TransformSettings& settings);

}  // namespace velto::html_transform
