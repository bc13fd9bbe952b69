// Name tests shared by the tag and attribute checks. "Exactly" means byte for
// byte; ASCII letters are folded only where a test says so.
#pragma once

#include <string>
#include <string_view>

namespace velto::template_parser::validation {

bool has_ascii_upper(std::string_view text);

constexpr bool starts_with_c_dash(std::string_view name) {
  return name.size() >= 2 && name[0] == 'c' && name[1] == '-';
}

// "c-" then "element" / "component" in any ASCII case.
bool is_c_element_name(std::string_view name);
bool is_c_component_name(std::string_view name);

// "c-" exactly, then one of the eight reserved structural names in any case.
bool is_reserved_structural_tag(std::string_view name);
// "c-" exactly, neither c-element (any case) nor a reserved structural tag.
bool is_component_tag(std::string_view name);

// The static `is` and dynamic `c-is` attributes of c-element and c-component.
bool is_static_is_attribute(std::string_view tag, std::string_view attr);
bool is_dynamic_is_attribute(std::string_view tag, std::string_view attr);

// After one optional leading "c-", the key begins with "@" or "x-on:".
bool is_event_handler_key(std::string_view key);
// "$c-props", "c-$c-props", or an event handler key.
bool is_client_directive_key(std::string_view key);

// Plain HTML elements and c-element compare attribute names without regard
// to ASCII case; every other "c-" tag compares them exactly.
bool has_case_insensitive_attribute_names(std::string_view tag);

}  // namespace velto::template_parser::validation
