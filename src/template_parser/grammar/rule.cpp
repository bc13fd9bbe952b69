/*
 * Maps grammar rules to their printable names through a constant table indexed by the rule's
 * numeric value, with a fixed fallback for values outside the table.
 */
#include "template_parser/grammar/rule.h"

#include <array>

namespace velto::template_parser::grammar {

namespace {

// Position is the only link between a name and its rule, so the entries must follow the
// enumerators' order: a rule added in the middle needs its name at the same place, or the later
// ones shift. Surplus names fail to compile, but missing ones leave empty views at the end.
constexpr std::array<std::string_view, kRuleCount> kNames = {
    "EOI",
    "template",
    "template_element",
    "html_comment",
    "html_comment_content",
    "html_directive",
    "directive_content",
    "html_processing_instruction",
    "processing_instruction_content",
    "html_raw",
    "html_raw_start_tag",
    "html_raw_end_tag",
    "html_raw_content",
    "html_raw_tag_name",
    "html_text_container",
    "html_script",
    "html_script_start_tag",
    "html_script_end_tag",
    "html_script_content",
    "html_script_text",
    "html_script_tag_name",
    "html_style",
    "html_style_start_tag",
    "html_style_end_tag",
    "html_style_content",
    "html_style_text",
    "html_style_tag_name",
    "html_textarea",
    "html_textarea_start_tag",
    "html_textarea_end_tag",
    "html_textarea_content",
    "html_textarea_text",
    "html_textarea_tag_name",
    "html_title",
    "html_title_start_tag",
    "html_title_end_tag",
    "html_title_content",
    "html_title_text",
    "html_title_tag_name",
    "html_tag",
    "html_start_tag",
    "html_end_tag",
    "html_self_closing_tag",
    "html_tag_name",
    "html_attribute",
    "html_meta_attribute_name",
    "html_attribute_name",
    "html_attribute_value",
    "double_quoted_value",
    "single_quoted_value",
    "unquoted_value",
    "template_expression",
    "template_comment",
    "template_comment_content",
    "text",
    "python_expr",
    "python_comment",
    "python_str_triple_double",
    "python_str_triple_single",
    "python_str_double",
    "python_str_single",
    "python_esc",
    "python_nested_curly",
    "python_other_char",
    "fill_data_pattern",
    "fill_data_destructure",
    "fill_data_item",
    "fill_data_rest",
    "fill_data_field",
    "fill_data_identifier",
    "fill_data_ws",
    "fill_data_ws_required",
    "spacing",
    "spacing_with_whitespace",
    "WHITESPACE",
};

// Ties the count to `WHITESPACE` being the last rule; a rule added after it has to take its place
// here. The order of the names is not checked.
static_assert(static_cast<std::size_t>(Rule::WHITESPACE) + 1 == kRuleCount);

}  // namespace

std::string_view rule_name(Rule rule) {
  auto i = static_cast<std::size_t>(rule);
  // The bound check covers a number cast to `Rule` that names no enumerator. The view points at a
  // string literal, so callers may keep it.
  return i < kNames.size() ? kNames[i] : std::string_view("unknown");
}

}  // namespace velto::template_parser::grammar
