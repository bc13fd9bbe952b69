#pragma once

#include <cstddef>
#include <variant>

#include "template_parser/ast.h"

namespace velto::template_parser {

// A start tag whose end tag has not come yet. Its node is built in its final
// place: the start tag and introduced variables are set inside it, and the
// finished node is attached by moving the pointer only. The body's elements
// gather in `pending` (a list the walk reuses from node to node) and move into
// the node, sized once, when it closes.
struct OpenElement {
  OutOfLine<Node> node;            // always a NodeWithBody
  Template pending;                // the body so far: only its elements are used
  std::size_t comments_begin = 0;  // where the body's comments begin in the walk's log
  std::size_t slots_begin = 0;     // where the body's slots begin in the walk's slot log

  NodeWithBody& open() const { return *std::get_if<NodeWithBody>(&node->v); }
  const HtmlStartTag& start_tag() const { return open().start_tag; }
  // Where the next element of the body goes.
  Template& body() { return pending; }
};

}  // namespace velto::template_parser
