// Name tests and text helpers of the compiler: tag and attribute classes,
// blank texts, Normalization Form C and de-duplicated name lists.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "template_parser/ast.h"

namespace velto::template_parser::compiler {

bool equals_ascii_ci(std::string_view a, std::string_view b);
bool starts_with_ascii_ci(std::string_view text, std::string_view prefix);
std::string ascii_lower(std::string_view text);

// One of the 14 void element names, ignoring ASCII case.
bool is_void_element_name(std::string_view name);
// "@c-", ":c-", "$c-" (exact) or "data-cev-" (any ASCII case).
bool has_dynamic_attribute_prefix(std::string_view key);
// "c-if", "c-elif", "c-else", "c-for", "c-empty", exactly.
bool is_control_flow_name(std::string_view name);
// "c-" exactly, then "element" / "component" in any ASCII case.
bool is_c_element_name(std::string_view name);
bool is_c_component_name(std::string_view name);
bool is_static_is_attribute(std::string_view tag, std::string_view key);
bool is_dynamic_is_attribute(std::string_view tag, std::string_view key);
// An ASCII letter, then ASCII letters, digits, "-", "." or "_".
bool is_valid_html_tag_name(std::string_view name);

// Empty after trimming Unicode white space.
bool is_blank(std::string_view text);

std::string nfc(std::string_view text);

// Keeps the first occurrence of each name, in order.
class UniqueNames {
 public:
  void add(std::string name);
  std::vector<std::string> take() { return std::move(names_); }

 private:
  std::vector<std::string> names_;
  std::unordered_set<std::string> seen_;  // filled once the list grows long
};

// Each token's content in Form C, first occurrences only.
std::vector<std::string> normalized_unique_names(const std::vector<Token>& tokens);

}  // namespace velto::template_parser::compiler
