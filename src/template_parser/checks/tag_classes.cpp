/*
 * Sorts tag and attribute names into classes by string comparison alone, keeping no state. The
 * tests build on one another: a component tag is what remains of the "c-" names after the
 * c-element and reserved tests, and the `is` tests look at the tag first because it decides
 * whether letter case counts.
 */
#include "template_parser/checks/tag_classes.h"

#include "template_parser/tag_names.h"
#include "text/ascii.h"

namespace velto::template_parser::validation {

bool has_ascii_upper(std::string_view text) {
  for (char c : text)
    if (ascii::is_upper(c)) return true;
  return false;
}

bool is_c_element_name(std::string_view name) {
  // "c-ELEMENT" passes, while "C-element" fails because the prefix is not folded.
  return name.size() == 9 && starts_with_c_dash(name) && ascii::iequals(name.substr(2), "element");
}

bool is_c_component_name(std::string_view name) {
  return name.size() == 11 && starts_with_c_dash(name) && ascii::iequals(name.substr(2), "component");
}

bool is_reserved_structural_tag(std::string_view name) {
  // The reserved names have 4 to 7 bytes.
  if (name.size() < 4 || name.size() > 7 || !starts_with_c_dash(name)) return false;
  for (std::string_view reserved : kReservedTagNames)
    if (ascii::iequals(name, reserved)) return true;
  return false;
}

// c-component itself counts as a component tag: its 11 bytes exceed the reserved test's limit of
// 7.
bool is_component_tag(std::string_view name) {
  return starts_with_c_dash(name) && !is_c_element_name(name) && !is_reserved_structural_tag(name);
}

bool is_static_is_attribute(std::string_view tag, std::string_view attr) {
  if (is_c_element_name(tag)) return ascii::iequals(attr, "is");
  // Unlike on c-element, "IS" does not match here.
  if (is_c_component_name(tag)) return attr == "is";
  return false;
}

bool is_dynamic_is_attribute(std::string_view tag, std::string_view attr) {
  if (is_c_element_name(tag))
    return attr.size() == 4 && starts_with_c_dash(attr) && ascii::iequals(attr.substr(2), "is");
  if (is_c_component_name(tag)) return attr == "c-is";
  return false;
}

bool is_event_handler_key(std::string_view key) {
  // One prefix is dropped at most, so "c-@click" matches but "c-c-@click" does not.
  if (starts_with_c_dash(key)) key.remove_prefix(2);
  return key.starts_with("@") || key.starts_with("x-on:");
}

bool is_client_directive_key(std::string_view key) {
  return key == "$c-props" || key == "c-$c-props" || is_event_handler_key(key);
}

bool has_case_insensitive_attribute_names(std::string_view tag) {
  return !starts_with_c_dash(tag) || is_c_element_name(tag);
}

}  // namespace velto::template_parser::validation
