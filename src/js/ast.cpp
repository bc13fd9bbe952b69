/*
 * Maps node kinds to their names and gathers the identifiers a binding pattern declares, recursing
 * through nested patterns and appending to the caller's list in source order.
 */
#include "js/ast.h"

namespace velto::js {

const char* kind_name(Kind k) {
  switch (k) {
#define VELTO_JS_NAME(n) \
  case Kind::n: return #n;
    VELTO_JS_NODE_KINDS(VELTO_JS_NAME)
#undef VELTO_JS_NAME
  }
  return "?";
}

void collect_bound_names(const Node* n, std::vector<const Node*>& out) {
  if (!n) return;
  switch (n->kind) {
    case Kind::BindingIdentifier: out.push_back(n); break;
    case Kind::ObjectPattern:
      for (std::uint32_t i = 0; i < n->count; ++i) {
        const Node* p = n->kids[i];
        // A Property is [key, value] and the value alone binds: { a: b } yields b.
        collect_bound_names(p->kind == Kind::Property ? p->kids[1] : p, out);
      }
      break;
    case Kind::ArrayPattern:
    case Kind::FormalParameters:
      for (std::uint32_t i = 0; i < n->count; ++i) collect_bound_names(n->kids[i], out);
      break;
    case Kind::RestElement:
    case Kind::AssignmentPattern: collect_bound_names(n->kids[0], out); break;
    default: break;
  }
}

}  // namespace velto::js
