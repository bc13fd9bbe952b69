// The parse entry: template text to syntax tree.
#pragma once

#include <string_view>

#include "template_parser/ast.h"
#include "template_parser/lang/lang.h"
#include "template_parser/parser/context.h"
#include "template_parser/parser/parse_error.h"

namespace velto::template_parser {

// Parses a whole template. `rules` may be null (no caller rules).
Result<Template> parse_template(std::string_view text, lang::Lang lang = lang::Lang::NotGiven,
                                SharedTagRules rules = nullptr);
// The same with a given provider (the language's provider is the usual one).
Result<Template> parse_template_with(std::string_view text, lang::ProviderHandle provider,
                                     SharedTagRules rules = nullptr);

// The same over a source already copied into token storage (smaller than
// the grammar's input limit), which the tree then shares instead of copying.
Result<Template> parse_template_source(TokenText source, lang::Lang lang = lang::Lang::NotGiven,
                                       SharedTagRules rules = nullptr);

// Builds the tree of `text`: the complete source, or the text of a nested
// template placed by the context's base offsets.
Result<Template> build_template_ast(std::string_view text, const ParserContext& ctx);

}  // namespace velto::template_parser
