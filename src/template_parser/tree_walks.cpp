// Copying, comparing and freeing a whole tree with loops rather than
// recursion: a tree may be freed, copied or compared on any thread, whatever
// its stack, so these need no stack per level of bodies. Copying and
// comparing keep the lists still to visit on the heap; freeing allocates
// nothing (it runs in destructors).
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "template_parser/ast.h"

namespace velto::template_parser {

namespace {

using Elements = std::vector<TemplateElement>;

NodeWithBody* with_body(Node* n) { return n ? std::get_if<NodeWithBody>(&n->v) : nullptr; }
const NodeWithBody* with_body(const Node* n) { return n ? std::get_if<NodeWithBody>(&n->v) : nullptr; }

// A copy of `n` whose body has no elements yet, made in its box.
OutOfLine<Node> copy_without_elements(const NodeWithBody& n) {
  return OutOfLine<Node>::made_by([&n] {
    const Template& b = n.body;
    return Node{decltype(Node::v)(std::in_place_index<0>, n.start_tag, n.end_tag,
                                  Template{{}, b.comments, b.slots, b.used_variables, b.counted_depth},
                                  n.used_variables, n.contains_fills, n.introduced_variables, n.comments)};
  });
}

bool same_but_elements(const Template& a, const Template& b) {
  return a.comments == b.comments && a.used_variables == b.used_variables && a.slots == b.slots;
}

bool same_but_body_elements(const NodeWithBody& a, const NodeWithBody& b) {
  return a.start_tag == b.start_tag && a.end_tag == b.end_tag && same_but_elements(a.body, b.body) &&
         a.used_variables == b.used_variables && a.introduced_variables == b.introduced_variables &&
         a.comments == b.comments && a.contains_fills == b.contains_fills;
}

// In document order, as a recursion would go (the boxes of a parse lie in
// that order), with the lists being compared kept on the heap.
bool same_elements(const Elements& a, const Elements& b) {
  struct Open {
    const Elements* a;
    const Elements* b;
    std::size_t next;
  };
  if (a.size() != b.size()) return false;
  std::vector<Open> open{{&a, &b, 0}};
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next == top.a->size()) {
      open.pop_back();
      continue;
    }
    const TemplateElement& ea = (*top.a)[top.next];
    const TemplateElement& eb = (*top.b)[top.next++];
    const NodeWithBody* na = with_body(ea.node());
    const NodeWithBody* nb = with_body(eb.node());
    if (!na || !nb) {
      // No body on one side at least: comparing the elements stops there.
      if (!(ea.v == eb.v)) return false;
      continue;
    }
    if (!same_but_body_elements(*na, *nb) || na->body.elements.size() != nb->body.elements.size()) return false;
    open.push_back({&na->body.elements, &nb->body.elements, 0});
  }
  return true;
}

// A node being freed keeps where the walk goes on in the level that its
// body holds for the while, in two fields that nothing reads again.
void keep_resume_at(NodeWithBody& n, std::size_t at) {
  n.body.counted_depth = static_cast<std::uint32_t>(at);
  n.end_tag.token.start_index = static_cast<std::uint32_t>(static_cast<std::uint64_t>(at) >> 32);
}

std::size_t resume_at(const NodeWithBody& n) {
  return static_cast<std::size_t>(std::uint64_t{n.end_tag.token.start_index} << 32 | n.body.counted_depth);
}

}  // namespace

OutOfLine<Node> copy_node_tree(const Node& n) {
  // In document order, with the lists being copied kept on the heap: each
  // list of the original, its copy (in a boxed node, so it stays where it
  // is), and the next element to copy.
  struct Open {
    const Elements* from;
    Elements* to;
    std::size_t next;
  };
  std::vector<Open> open;
  const auto copy_one = [&open](const Node& from) {
    const NodeWithBody* wb = with_body(&from);
    if (!wb) return OutOfLine<Node>(from);
    OutOfLine<Node> box = copy_without_elements(*wb);
    if (!wb->body.elements.empty()) {
      Elements& to = with_body(box.get())->body.elements;
      to.reserve(wb->body.elements.size());
      open.push_back({&wb->body.elements, &to, 0});
    }
    return box;
  };
  OutOfLine<Node> root = copy_one(n);
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next == top.from->size()) {
      open.pop_back();
      continue;
    }
    const TemplateElement& e = (*top.from)[top.next++];
    Elements& to = *top.to;  // `top` moves when a body opens
    if (const Node* node = e.node()) {
      to.emplace_back(copy_one(*node));
    } else {
      to.push_back(e);
    }
  }
  return root;
}

void free_node_tree(Node& n) noexcept {
  NodeWithBody* top = with_body(&n);
  if (!top || top->body.elements.empty()) return;
  // In document order, each node freed after its body, as a recursion
  // would (the boxes of a tree lie in that order). A node whose body has
  // elements is taken out of its slot as `up`: its body's elements become
  // `level`, and the level it left goes into its body in their place, with
  // the `up` before it in the slot it left. So the way back up is kept in
  // the tree itself, and nothing is allocated.
  Elements level = std::move(top->body.elements);
  top->body.elements.clear();
  std::size_t at = 0;
  OutOfLine<Node> up = OutOfLine<Node>::none();
  for (;;) {
    if (at < level.size()) {
      TemplateElement& e = level[at++];
      if (e.expr()) std::get<1>(e.v) = OutOfLine<Expr>::none();
      if (!e.node()) continue;
      auto& slot = std::get<0>(e.v);
      NodeWithBody* below = with_body(slot.get());
      if (!below || below->body.elements.empty()) {
        slot = OutOfLine<Node>::none();  // nothing below it to free
        continue;
      }
      OutOfLine<Node> down = std::move(slot);
      slot = std::move(up);
      Elements inner = std::move(below->body.elements);
      below->body.elements = std::move(level);
      keep_resume_at(*below, at);
      level = std::move(inner);
      at = 0;
      up = std::move(down);
      continue;
    }
    if (!up.get()) return;
    NodeWithBody& above = *with_body(up.get());
    at = resume_at(above);
    level = std::move(above.body.elements);
    above.body.elements.clear();
    up = std::move(std::get<0>(level[at - 1].v));  // frees the node left, its body now empty
  }
}

bool operator==(const Template& a, const Template& b) {
  return same_but_elements(a, b) && same_elements(a.elements, b.elements);
}

bool operator==(const NodeWithBody& a, const NodeWithBody& b) {
  return same_but_body_elements(a, b) && same_elements(a.body.elements, b.body.elements);
}

bool operator==(const NodeSelfClosing& a, const NodeSelfClosing& b) {
  return a.start_tag == b.start_tag && a.used_variables == b.used_variables &&
         a.introduced_variables == b.introduced_variables && a.comments == b.comments &&
         a.contains_fills == b.contains_fills;
}

bool operator==(const Node& a, const Node& b) { return a.v == b.v; }

bool operator==(const TemplateElement& a, const TemplateElement& b) { return a.v == b.v; }

}  // namespace velto::template_parser
