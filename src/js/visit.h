#pragma once
// Pre-order walk over the syntax tree. A walk overrides `enter` to act on
// the node kinds it cares about; returning false skips that node's children.
#include "js/ast.h"

namespace velto::js {

class Visitor {
 public:
  virtual ~Visitor() = default;

  void walk(const Node* n) {
    if (!n) return;
    if (!enter(*n)) return;
    for (std::uint32_t i = 0; i < n->count; ++i) walk(n->kids[i]);
  }

 protected:
  virtual bool enter(const Node&) { return true; }
};

}  // namespace velto::js
