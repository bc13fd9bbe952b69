// Script and style bodies: where they are and which language they hold, for
// an outside formatter; and the bodies of raw elements, kept byte for byte.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "template_formatter/plan.h"
#include "template_parser/ast.h"

namespace velto::template_formatter {

// Absent for elements other than script and style.
std::optional<std::pair<EmbeddedTag, EmbeddedLanguage>> is_javascript_type(
    const std::vector<template_parser::HtmlAttr>& attrs, std::string_view tag_name);

}  // namespace velto::template_formatter
