#include "template_parser/checks/variable_scopes.h"

#include <algorithm>

#include "template_parser/checks/locate.h"
#include "template_parser/parser/nfkc.h"

namespace velto::template_parser::validation {

namespace {

bool in_scope(const std::vector<std::string>& scope, std::size_t size, std::string_view name) {
  return std::find(scope.begin(), scope.begin() + static_cast<std::ptrdiff_t>(size), name) !=
         scope.begin() + static_cast<std::ptrdiff_t>(size);
}

std::string taken_message(std::string_view name, std::string_view place) {
  return "Cannot define variable '" + std::string(name) + "' in " + std::string(place) +
         " - variable name is already taken. Variable shadowing is not allowed, use a different name.";
}

bool is_loop_attribute_key(std::string_view key) {
  return key == "c-for" || key == "c-if" || key == "c-elif" || key == "c-else" || key == "c-empty";
}

// The node's variables come from a c-for attribute rather than the tag.
bool introduced_by_loop_attribute(const Node& node) {
  const std::string& name = node.name();
  if (name == "c-for" || name == "c-fill" || node.introduced_variables().empty()) return false;
  for (const auto& attr : node.start_tag().attrs)
    if (attr.key.content == "c-for") return true;
  return false;
}

}  // namespace

Status check_introduced_variables(const std::vector<Token>& introduced, const UsedNames& used,
                                  const std::vector<std::string>& enclosing, std::string_view place,
                                  std::string_view source) {
  std::vector<std::string> seen;
  seen.reserve(introduced.size());
  for (const Token& v : introduced) {
    std::string n = nfkc(v.content);
    if (std::find(seen.begin(), seen.end(), n) != seen.end())
      return error_at(source, v,
                      "Cannot define variable '" + v.content + "' more than once in " + std::string(place) +
                          ". Use a distinct name for each binding.");
    if (used.count(n) || in_scope(enclosing, enclosing.size(), n))
      return error_at(source, v, taken_message(v.content, place));
    seen.push_back(std::move(n));
  }
  return std::nullopt;
}

Status check_variable_scopes_from(const std::vector<TemplateElement>& elements, const UsedNames& used,
                             std::vector<std::string> scope, const ParserContext& ctx) {
  const std::string_view source = ctx.src();
  const VariableSpans* spans = ctx.variable_spans && !ctx.variable_spans->empty() ? ctx.variable_spans.get() : nullptr;
  // One scope list shared by the whole walk: a body's names are pushed when
  // it is entered and dropped when it is left. The stack replaces recursion.
  struct Frame {
    const std::vector<TemplateElement>* elements;
    std::size_t next;
    std::size_t scope_size;  // the enclosing scope of these elements
  };
  std::vector<Frame> stack{{&elements, 0, scope.size()}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.elements->size()) {
      stack.pop_back();
      continue;
    }
    const auto* node = std::get_if<Node>(&(*f.elements)[f.next++].v);
    if (!node) continue;
    const std::size_t enclosing = f.scope_size;
    scope.resize(enclosing);
    const auto& introduced = node->introduced_variables();
    if (!introduced.empty()) {
      const std::string place = "tag '<" + node->name() + ">'";
      if (Status st = check_introduced_variables(introduced, used, scope, place, source)) return st;
    }
    const bool loop_attribute = introduced_by_loop_attribute(*node);
    for (const Token& v : introduced) scope.push_back(nfkc(v.content));
    const std::size_t body_size = scope.size();
    if (spans) {
      for (const auto& attr : node->start_tag().attrs) {
        auto it = spans->find({attr.token.start_index, attr.token.end_index});
        if (it == spans->end()) continue;
        const std::size_t visible = loop_attribute && !is_loop_attribute_key(attr.key.content) ? body_size : enclosing;
        for (const Token& v : it->second) {
          std::string n = nfkc(v.content);
          if (used.count(n) || in_scope(scope, visible, n))
            return error_at(source, v, taken_message(v.content, "nested template attribute"));
        }
      }
    }
    if (const auto* wb = std::get_if<NodeWithBody>(&node->v)) stack.push_back({&wb->body.elements, 0, body_size});
  }
  return std::nullopt;
}

}  // namespace velto::template_parser::validation
