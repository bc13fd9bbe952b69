// Which children of a body are block-level at each end, which gaps between
// them break, and at which column each child stands. A body is laid out only
// when every child that shows content is block-level at both ends; raw
// elements never are.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "template_parser/ast.h"

namespace velto::template_formatter {

// Compared without ASCII case.
inline constexpr std::array<std::string_view, 50> BLOCK_LEVEL_TAGS = {
    "address", "article", "aside", "blockquote", "body",     "caption",    "colgroup", "dd",     "details", "dialog",
    "dir",     "div",     "dl",    "dt",         "fieldset", "figcaption", "figure",   "footer", "form",    "h1",
    "h2",      "h3",      "h4",    "h5",         "h6",       "head",       "header",   "hgroup", "hr",      "html",
    "li",      "main",    "menu",  "nav",        "ol",       "p",          "pre",      "script", "search",  "section",
    "style",   "summary", "table", "tbody",      "td",       "tfoot",      "th",       "thead",  "tr",      "ul",
};
bool is_block_level_tag(std::string_view name);

enum class LayoutClass : std::uint8_t { Block = 0, Inline = 1, Contentless = 2, Neutral = 3 };
enum class ControlKind : std::uint8_t { If = 0, Elif = 1, Else = 2, For = 3, Empty = 4, Other = 5 };
enum class ContainerClass : std::uint8_t { TopLevel = 0, Block = 1, Inline = 2, Raw = 3 };

// Exact spellings: "c-if", "c-elif", "c-else", "c-for", "c-empty".
ControlKind classify_control_tag(std::string_view name);
ContainerClass container_class(std::string_view name);
// The class of an element's body: its name's, or `Raw` where its `style`
// attribute shows white space as written, as a `pre` element does.
ContainerClass container_class(const template_parser::HtmlStartTag& tag);

struct ElementLayout {
  bool is_control_tag = false;
  LayoutClass leading = LayoutClass::Inline;
  LayoutClass trailing = LayoutClass::Inline;
  ControlKind control_kind = ControlKind::Other;
};

// Classifies the elements of bodies, each body once: a control tag's class
// comes from its body, which is kept until its own walk takes it.
class LayoutClassifier {
 public:
  // One record per element, in body order; `parent` absent at a top level.
  // A kept body is handed out once, to the walk that asks for it.
  std::vector<ElementLayout> classify(const std::vector<template_parser::TemplateElement>& body,
                                      std::optional<std::string_view> parent);
  // The same into `out`, reusing its memory.
  void classify(const std::vector<template_parser::TemplateElement>& body, std::optional<std::string_view> parent,
                std::vector<ElementLayout>& out);

 private:
  void classify_body(const std::vector<template_parser::TemplateElement>& body, std::optional<std::string_view> parent,
                     std::vector<ElementLayout>& out);
  ElementLayout classify_element(const template_parser::TemplateElement& element,
                                 std::optional<std::string_view> parent);
  // The bodies of control tags, classified and not yet walked.
  std::unordered_map<const void*, std::vector<ElementLayout>> kept_;
};

}  // namespace velto::template_formatter
