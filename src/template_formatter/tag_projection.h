// Projection of a node's tags and attributes. What it keeps, the formatter
// may not touch: tag names, end tags byte for byte, the keys, kinds, quotes
// and values of attributes in their order, and where comments stand among
// them. What it leaves out is free: white space between the parts of a start
// tag, and the layout of Python code in values (compared by comparable form).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "template_formatter/projection.h"
#include "template_formatter/python_projection.h"
#include "template_parser/ast.h"

namespace velto::template_formatter {

// `memo`, when given, keeps the Python fragments' projections.
ProjectionResult<StartTagProjection> project_start_tag(std::string_view source,
                                                       const template_parser::HtmlStartTag& tag,
                                                       PythonProjectionMemo* memo = nullptr);
ProjectionResult<EndTagProjection> project_end_tag(std::string_view source, const template_parser::HtmlEndTag& tag);
ProjectionResult<AttrProjection> project_attribute(std::string_view source, std::string_view tag_name,
                                                   const template_parser::HtmlAttr& attr,
                                                   PythonProjectionMemo* memo = nullptr);

// The attribute's projection without what a template value nests: its
// document is left null and `nested` names the text it is projected from
// (unset for any other value).
ProjectionResult<AttrProjection> project_attribute_head(std::string_view source, std::string_view tag_name,
                                                        const template_parser::HtmlAttr& attr,
                                                        PythonProjectionMemo* memo,
                                                        std::optional<std::string_view>& nested);
// The tests of a start tag's own tokens, before its attributes are read.
std::optional<ProjectionError> check_start_tag(std::string_view source, const template_parser::HtmlStartTag& tag);
// Where the attributes and comments of a start tag stand among each other.
ProjectionResult<std::vector<ItemOrderEntry>> project_item_order(std::string_view source,
                                                                 const template_parser::HtmlStartTag& tag);

struct TemplateValueSplit {
  std::string_view prefix;  // leading white space and "<>", or empty
  std::string_view body;
  std::string_view suffix;  // "</>" and trailing white space, or empty
};
// A value of the form `<>` ... `</>` between white space (trimmed as the
// parser trims it) splits around its markers; anything else is all body.
TemplateValueSplit split_template_value(std::string_view value);

}  // namespace velto::template_formatter
