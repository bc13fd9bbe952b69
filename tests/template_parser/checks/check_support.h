// Hand-built trees for the check tests: the checks read only names, keys,
// kinds and values, so positions are left at zero unless a test sets them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "template_parser/ast.h"
#include "template_parser/parser/context.h"

namespace velto::template_parser::validation::test {

// Builds small syntax trees and a parser context in memory, so that a check can be tested without
// running the parser. Tokens go into attributes and tags, those into nodes, and el, text and expr
// wrap the result as elements that with_body takes as children; message_of then reduces a check's
// result to a string to compare.
inline Token tok(std::string content) { return Token{std::move(content), 0, 0, {1, 1}}; }

// Leaving value out keeps inner_value unset, which differs from passing an empty string.
inline HtmlAttr attr(std::string key, std::optional<std::string> value = std::nullopt,
                     HtmlAttrKind kind = HtmlAttrKind::Static) {
  HtmlAttr a;
  a.key = tok(std::move(key));
  if (value) a.inner_value = tok(*value);
  a.kind = kind;
  return a;
}

inline Node self_closing(std::string name, std::vector<HtmlAttr> attrs = {}) {
  NodeSelfClosing n;
  n.start_tag.name = tok(std::move(name));
  n.start_tag.attrs = std::move(attrs);
  n.start_tag.is_self_closing = true;
  return Node{std::move(n)};
}

inline Node with_body(std::string name, std::vector<HtmlAttr> attrs, std::vector<TemplateElement> children) {
  NodeWithBody n;
  // The name is copied here and moved only into the end tag; moving it first would leave the other
  // tag without a reliable name.
  n.start_tag.name = tok(name);
  n.start_tag.attrs = std::move(attrs);
  n.end_tag.name = tok(std::move(name));
  n.body.elements = std::move(children);
  return Node{std::move(n)};
}

inline TemplateElement el(Node node) { return TemplateElement{std::move(node)}; }
inline TemplateElement text(std::string content) { return TemplateElement{Text{tok(std::move(content))}}; }
inline TemplateElement expr(std::string content) {
  Expr e;
  // The token keeps the braces and the value only the inside, so content must be read here before
  // it is moved.
  e.token = tok("{{ " + content + " }}");
  e.value = tok(std::move(content));
  return TemplateElement{std::move(e)};
}

inline TemplateElement fill(std::string name) { return el(with_body("c-fill", {attr("name", name)}, {})); }

inline ParserContext context(TagRulesMap rules = {}, std::string source = "") {
  ParserContext ctx;
  ctx.tag_rules = std::make_shared<const TagRulesMap>(std::move(rules));
  ctx.source = TokenText(source);
  // Each context gets its own spans, so nothing recorded in one test shows up in another.
  ctx.variable_spans = std::make_shared<VariableSpans>();
  return ctx;
}

// The error's own message, or "" on success.
inline std::string message_of(const Status& status) {
  // A Status that tests false means success; otherwise is_value tells which of the two messages is
  // set.
  if (!status) return "";
  return status->is_value() ? status->value_message : status->located.message;
}

}  // namespace velto::template_parser::validation::test
