// Name tests and text helpers of the compiler: tag and attribute classes,
// blank texts, Normalization Form C and de-duplicated name lists.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "pyast/nfkc.h"
#include "template_parser/ast.h"
#include "template_parser/checks/tag_classes.h"
#include "template_parser/tag_names.h"

namespace velto::template_parser::compiler {

// "@c-", ":c-", "$c-" (exact) or "data-cev-" (any ASCII case).
bool has_dynamic_attribute_prefix(std::string_view key);
// Name classes shared with the checks: one definition each.
using validation::is_c_component_name;
using validation::is_c_element_name;
using validation::is_dynamic_is_attribute;
using validation::is_static_is_attribute;
// An ASCII letter, then ASCII letters, digits, "-", "." or "_".
bool is_valid_html_tag_name(std::string_view name);

// Empty after trimming Unicode white space.
bool is_blank(std::string_view text);

using pyast::nfc;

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
std::vector<std::string> normalized_unique_names(std::span<const Token> tokens);

}  // namespace velto::template_parser::compiler
