/*
 * Picks the language of an element's body from its tag name and `type` attribute, without reading
 * the body. The tag name gives the tag and a fallback language, used when `type` is missing or
 * blank; any other `type` must name a known language or the result is Unsupported.
 */
#include "template_formatter/embedded_regions.h"

#include <array>

#include "template_formatter/source_text.h"
#include "text/ascii.h"

namespace velto::template_formatter {

namespace {

// The JavaScript MIME type essences of HTML, plus "module".
constexpr std::array<std::string_view, 17> kJavaScriptTypes = {
    "module",
    "text/jscript",
    "text/ecmascript",
    "text/javascript",
    "text/livescript",
    "text/x-ecmascript",
    "text/x-javascript",
    "text/javascript1.0",
    "text/javascript1.1",
    "text/javascript1.2",
    "text/javascript1.3",
    "text/javascript1.4",
    "text/javascript1.5",
    "application/ecmascript",
    "application/javascript",
    "application/x-ecmascript",
    "application/x-javascript",
};

// Compares the whole value, ignoring ASCII case: "Text/JavaScript" matches, "text/javascript;
// charset=utf-8" does not.
bool is_javascript_essence(std::string_view value) {
  for (std::string_view t : kJavaScriptTypes)
    if (ascii::iequals(value, t)) return true;
  return false;
}

}  // namespace

// A present result can still hold Unsupported, so callers must check the language too.
std::optional<std::pair<EmbeddedTag, EmbeddedLanguage>> is_javascript_type(
    const std::vector<template_parser::HtmlAttr>& attrs, std::string_view tag_name) {
  EmbeddedTag tag;
  EmbeddedLanguage fallback;
  if (ascii::iequals(tag_name, "script")) {
    tag = EmbeddedTag::Script;
    fallback = EmbeddedLanguage::JavaScript;
  } else if (ascii::iequals(tag_name, "style")) {
    tag = EmbeddedTag::Style;
    fallback = EmbeddedLanguage::Css;
  } else {
    return std::nullopt;
  }
  const template_parser::HtmlAttr* type = nullptr;
  for (const auto& a : attrs) {
    if (!ascii::iequals(a.key.content, "type")) continue;
    // The loop runs on after the first match to catch a second `type`, which gives Unsupported
    // even when both values agree.
    if (type) return std::pair{tag, EmbeddedLanguage::Unsupported};
    type = &a;
  }
  if (!type) return std::pair{tag, fallback};
  // Must come before the value checks, or a non-static `type` without an inner value would get the
  // fallback.
  if (type->kind != template_parser::HtmlAttrKind::Static) return std::pair{tag, EmbeddedLanguage::Unsupported};
  if (!type->inner_value) return std::pair{tag, fallback};
  const std::string_view value = trim_ascii_space(type->inner_value->content);
  if (value.empty()) return std::pair{tag, fallback};
  if (tag == EmbeddedTag::Style)
    return std::pair{tag, ascii::iequals(value, "text/css") ? EmbeddedLanguage::Css : EmbeddedLanguage::Unsupported};
  return std::pair{tag, is_javascript_essence(value) ? EmbeddedLanguage::JavaScript : EmbeddedLanguage::Unsupported};
}

}  // namespace velto::template_formatter
