/*
 * Checks that the client props directive and the meta attributes stand on tags that can take them.
 * Both checks go through the start tag's attributes in source order and return the first fault as
 * an error at that attribute's token; an empty Status means the node passed. Neither changes the
 * node.
 */
#include "template_parser/checks/client_directives.h"

#include <string>

#include "template_parser/checks/locate.h"
#include "template_parser/checks/tag_classes.h"
#include "text/ascii.h"
#include "text/white_space.h"

namespace velto::template_parser::validation {

namespace {

std::string at_line_col(const HtmlAttr& attr) {
  return "(line " + std::to_string(attr.token.line_col.line) + ", column " +
         std::to_string(attr.token.line_col.column) + ")";
}

std::string lower_case_message(std::string_view key) {
  return "Velto client directive names are lowercase. Write '$c-props' or 'c-$c-props' instead of '" +
         std::string(key) + "'.";
}

std::string placement_message(const HtmlAttr& attr, std::string_view tag) {
  return "'" + std::string(attr.key.content) + "' is not supported on '<" + std::string(tag) + ">' " +
         at_line_col(attr) +
         ". It is a client props directive and belongs on a Velto component tag, including '<c-component>'.";
}

// A missing value and one made only of white space count the same.
bool is_blank(const std::optional<Token>& value) { return !value || white_space::trim(value->content).empty(); }

}  // namespace

Status validate_client_directive(const Node& node, std::string_view source) {
  const HtmlStartTag& tag = node.start_tag();
  const TokenText& name = tag.name.content;
  const bool component = is_component_tag(name);
  for (const auto& attr : tag.attrs) {
    const TokenText& key = attr.key.content;
    // The match ignores case so that a spelling such as $C-Props gets the lowercase message; an
    // exact match would let it through as an ordinary attribute.
    if (ascii::iequals(key, "$c-props")) {
      if (key != "$c-props") return error_at(source, attr.token, lower_case_message(key));
      // The value is tested before the tag, so an empty $c-props on a div is reported for its
      // value, not for its place.
      if (is_blank(attr.inner_value))
        return error_at(source, attr.token,
                        "'$c-props' must have a non-empty client expression value, e.g. $c-props=\"{ theme: "
                        "currentTheme }\".");
      if (!component) return error_at(source, attr.token, placement_message(attr, name));
    } else if (ascii::iequals(key, "c-$c-props")) {
      // This form gets no blank test here; only its case and its place are checked.
      if (key != "c-$c-props") return error_at(source, attr.token, lower_case_message(key));
      if (!component) return error_at(source, attr.token, placement_message(attr, name));
    }
  }
  return std::nullopt;
}

Status validate_meta_attribute_placement(const Node& node, std::string_view source) {
  const HtmlStartTag& tag = node.start_tag();
  const TokenText& name = tag.name.content;
  for (const auto& attr : tag.attrs) {
    if (attr.kind != HtmlAttrKind::Meta) continue;
    const TokenText& key = attr.key.content;
    std::string_view belongs;
    // Both texts end with the bracket that the message below opens just before them, so they must
    // keep it.
    if (key == "#c-ignore") {
      belongs = "the ignored subtree) or on a component tag (the ignored component range).";
    } else if (key == "#c-key") {
      belongs = "the morph pairing key) or on a component tag (the key of the child instance).";
    } else {
      // The key is judged before the tag, so an unknown meta key fails whatever tag it stands on.
      return error_at(
          source, attr.token,
          "Internal error: unexpected '#c-*' attribute '" + std::string(key) + "' reached placement validation.");
    }
    if (!is_reserved_structural_tag(name)) continue;
    return error_at(source, attr.token,
                    "'" + std::string(key) + "' is not supported on '<" + std::string(name) + ">' " +
                        at_line_col(attr) + ". It belongs on a plain HTML element (" + std::string(belongs));
  }
  return std::nullopt;
}

}  // namespace velto::template_parser::validation
