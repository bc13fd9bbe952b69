// The compiler's walk over a template (internal to the compiler). Nodes are
// read through NodeView, so control-flow lowering and the c-element and
// c-component resolutions change a node without copying its body: changed
// start tags and name lists live in the compiler's own storage for the call.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "template_parser/ast.h"
#include "template_parser/compiler/compile.h"
#include "template_parser/lang/host_value.h"

namespace velto::template_parser::compiler {

using lang::HostValue;
using Items = std::vector<HostValue>;

// The variables a node reads, read in place: the tree's list, or for a node
// made by lowering, another node's reads less those of the lowered attribute
// and with reads appended. Lowering thus copies no list, which kept a copy
// of every descendant's reads per level.
struct UsedTokens {
  const TokenList* list = nullptr;
  const UsedTokens* from = nullptr;
  // Tokens left out (whole-token equality), indexed by start offset.
  const std::unordered_multimap<std::uint64_t, const Token*>* dropped = nullptr;
  const CompactList<Token>* appended = nullptr;

  void for_each(const std::function<void(const Token&)>& f) const;
  std::vector<std::string> normalized_unique_names() const;
};

struct NodeView {
  const HtmlStartTag* tag = nullptr;
  // The body: a list of the tree, or (for a control-flow wrapper made by
  // lowering) the one changed element `inner`; neither for a self-closing node.
  const std::vector<TemplateElement>* body = nullptr;
  const NodeView* inner = nullptr;
  std::uint64_t start = 0;  // node span
  std::uint64_t end = 0;
  const UsedTokens* used = nullptr;
  const CompactList<Token>* introduced = nullptr;
  bool contains_fills = false;

  const TokenText& name() const { return tag->name.content; }
  bool self_closing() const { return body == nullptr && inner == nullptr; }
};

class ElementCompiler;
NodeView view_of(const Node& node, ElementCompiler& compiler);

class ElementCompiler {
 public:
  // The items of one element list, merged; false with error() set on failure.
  bool compile_list(const std::vector<TemplateElement>& elements, Items& out);
  const CompileError& error() const { return *error_; }

  // Element list compilation and control flow.
  bool compile_body_into(const NodeView& node, Items& out);
  bool compile_body_list(const NodeView& node, HostValue& list);
  bool lower(const NodeView& in, NodeView& out);
  [[gnu::noinline]] bool collect_group(const std::vector<TemplateElement>& elements, std::size_t& i,
                                       std::optional<NodeView>& ahead, std::vector<NodeView>& group,
                                       std::vector<const Text*>& pending);
  bool dispatch(const NodeView& node, Items& out);
  bool compile_group(const std::vector<NodeView>& group, std::string_view constructor, std::string_view first_tag,
                     Items& out);

  // HTML elements and attributes.
  bool compile_html_element(const NodeView& node, Items& out);
  [[gnu::noinline]] HostValue compile_attribute(const HtmlAttr& attr, std::string_view constructor);
  [[gnu::noinline]] bool compile_ordinary_attributes(const HtmlStartTag& tag, std::vector<HostValue>& calls);

  // Components, slots and fills.
  bool compile_slot_fill(const NodeView& node, std::string_view constructor, Items& out);
  bool compile_component(const NodeView& node, std::string_view metadata_kind, Items& out);
  bool compile_c_element(const NodeView& node, Items& out);
  bool compile_c_component(const NodeView& node, Items& out);

  // The non-recursive parts of the node compilers, out of line so that the
  // frames on the recursion stay small (the parser allows 1000 levels).
  [[gnu::noinline]] bool emit_start_tag(const NodeView& node, Items& out);
  [[gnu::noinline]] void emit_end_tag(const NodeView& node, Items& out);
  [[gnu::noinline]] Items component_attributes(const NodeView& node);
  [[gnu::noinline]] void emit_slot_fill_call(Items& out, std::string_view constructor, const NodeView& node,
                                             Items attrs, HostValue body);
  [[gnu::noinline]] bool emit_component_call(Items& out, const NodeView& node, std::string_view metadata_kind,
                                             Items attrs, HostValue body);
  // c-element (any case) drops every "is" key ignoring case; c-component (exact)
  // drops "is" exactly and prefixes the new name with "c-".
  enum class RemovedIs { AnyCase, Exact };
  [[gnu::noinline]] const HtmlStartTag* renamed_tag(const HtmlStartTag& tag, std::string_view value, RemovedIs removed);

  // Records the first error (the parts joined) and returns false. Callers on
  // the recursion pass views, not strings, to keep their frames small.
  [[gnu::noinline, gnu::cold]] bool fail_too_deep();
  [[gnu::noinline, gnu::cold]] bool fail(CompileErrorKind kind, std::initializer_list<std::string_view> parts);

  // Storage for changed nodes; deques keep addresses stable.
  HtmlStartTag& new_tag(HtmlStartTag tag) { return tags_.emplace_back(std::move(tag)); }
  const UsedTokens& new_used(UsedTokens used) { return used_.emplace_back(used); }
  const std::unordered_multimap<std::uint64_t, const Token*>& new_token_index(std::span<const Token> tokens);
  NodeView& new_view(NodeView view) { return views_.emplace_back(view); }

 private:
  std::optional<CompileError> error_;
  std::size_t depth_ = 0;
  std::deque<HtmlStartTag> tags_;
  std::deque<UsedTokens> used_;
  std::deque<std::unordered_multimap<std::uint64_t, const Token*>> token_indexes_;
  std::deque<NodeView> views_;
};

// A list of values moved in (an initializer list would copy whole subtrees).
template <class... V>
Items values(V&&... v) {
  Items out;
  out.reserve(sizeof...(v));
  (out.push_back(std::forward<V>(v)), ...);
  return out;
}
template <class... V>
HostValue tuple_of(V&&... v) {
  return HostValue::tuple(values(std::forward<V>(v)...));
}
template <class... V>
HostValue call_of(std::string name, V&&... v) {
  return HostValue::call(std::move(name), values(std::forward<V>(v)...));
}

// Appends to an element list, merging adjacent `Text` items.
[[gnu::noinline]] void emit_text(Items& out, std::string_view text);
[[gnu::noinline]] void emit(Items& out, HostValue value);

HostValue source_value();
[[gnu::noinline]] HostValue span_value(std::uint64_t start, std::uint64_t end);
// A token's span, whole (a tree built in Python may hold positions past 32 bits).
[[gnu::noinline]] HostValue span_value(const Token& token);
std::string_view constructor_for(HtmlAttrKind kind);

}  // namespace velto::template_parser::compiler
