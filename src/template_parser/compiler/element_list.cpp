// Element lists: control-flow lowering, the walk with its group collection,
// and merging of adjacent markup (done while appending).
#include <algorithm>

#include "template_parser/checks/tag_tables.h"
#include "template_parser/compiler/element_compiler.h"
#include "template_parser/compiler/names.h"
#include "template_parser/compiler/safe_values.h"
#include "template_parser/tag_names.h"

namespace velto::template_parser::compiler {

namespace {

// Views hold this list by address to say that a node introduces no names, so it must live as long
// as they do.
const CompactList<Token> kNoTokens;

bool is_continuation(std::string_view opener, std::string_view name) {
  if (opener == "c-if") return name == "c-elif" || name == "c-else";
  return name == "c-empty";
}

// The attribute that lowering moves out: the first c-if, c-elif or c-else;
// only without one, the first c-for or c-empty.
std::optional<std::size_t> attribute_to_lower(const std::vector<HtmlAttr>& attrs) {
  // Two passes make the result independent of the written order: with c-for written before c-if,
  // the c-if is still chosen and becomes the outer wrapper, and the c-for comes off when lower()
  // runs again on the inner view.
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    const auto& key = attrs[i].key.content;
    if (key == "c-if" || key == "c-elif" || key == "c-else") return i;
  }
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    const auto& key = attrs[i].key.content;
    if (key == "c-for" || key == "c-empty") return i;
  }
  return std::nullopt;
}

const StructuralTagAttributes* control_flow_rule(std::string_view tag) {
  for (const auto& rule : kStructuralTagAttributeNames)
    if (rule.tag == tag) return &rule;
  return nullptr;
}

const Text* blank_text(const TemplateElement& element) {
  const auto* text = element.text();
  return text != nullptr && is_blank(text->token.content) ? text : nullptr;
}

// An ExprNode call, kept out of the recursive walk's frame.
[[gnu::noinline]] void emit_expr_node(Items& out, const Expr& expr) {
  std::vector<HostValue> used;
  used.reserve(expr.used_variables.size());
  for (const auto& t : expr.used_variables) used.push_back(safe_quoted(std::string(t.content)));
  out.push_back(call_of("ExprNode", source_value(), span_value(expr.token), safe_text(std::string(expr.value.content)),
                        HostValue::tuple(std::move(used))));
}

// One branch of a group: node span, attribute calls, body, introduced names.
[[gnu::noinline]] HostValue make_branch(const NodeView& node, Items attrs, HostValue body) {
  return tuple_of(span_value(node.start, node.end), HostValue::tuple(std::move(attrs)), std::move(body),
                  quoted_names(normalized_unique_names(*node.introduced)));
}

[[gnu::noinline]] void emit_group_call(Items& out, std::string_view constructor, Items branches, UniqueNames& used) {
  out.push_back(call_of(std::string(constructor), source_value(), HostValue::tuple(std::move(branches)),
                        quoted_names(used.take())));
}

[[gnu::noinline]] void add_names(UniqueNames& names, const UsedTokens& tokens) {
  tokens.for_each([&](const Token& t) { names.add(std::string(t.content)); });
}

}  // namespace

// Walks the tokens that a lowered view still reads without copying the tree's list: a lowering
// adds a layer that drops one attribute's reads and may append them again. The tree's tokens come
// first, then the appended ones from the oldest layer to the newest.
void UsedTokens::for_each(const std::function<void(const Token&)>& f) const {
  std::vector<const UsedTokens*> layers;  // the tree's list first
  for (const UsedTokens* l = this; l != nullptr; l = l->from) layers.push_back(l);
  std::reverse(layers.begin(), layers.end());
  // A token added at one layer is left out by the drops of the layers above.
  auto emit = [&](const Token& t, std::size_t first_layer) {
    for (std::size_t i = first_layer; i < layers.size(); ++i) {
      if (!layers[i]->dropped) continue;
      // The index narrows the search to dropped tokens with the same start; the full comparison
      // then decides.
      auto [lo, hi] = layers[i]->dropped->equal_range(t.positions().start_index);
      for (auto it = lo; it != hi; ++it)
        if (*it->second == t) return;
    }
    f(t);
  };
  if (layers.front()->list)
    for (const Token& t : *layers.front()->list) emit(t, 0);
  // Starting at i + 1 exempts a token from its own layer's drops. A c-if wrapper drops the
  // attribute's reads and appends the same tokens in one layer, so starting at i would lose them.
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i]->appended)
      for (const Token& t : *layers[i]->appended) emit(t, i + 1);
}

std::vector<std::string> UsedTokens::normalized_unique_names() const {
  UniqueNames names;
  for_each([&](const Token& t) { names.add(nfc(t.content)); });
  return names.take();
}

// The index stores pointers into tokens, and UsedTokens stores the address of the index. Both must
// therefore stay in place while a view that uses them is alive.
const std::unordered_multimap<std::uint64_t, const Token*>& ElementCompiler::new_token_index(
    std::span<const Token> tokens) {
  auto& index = token_indexes_.emplace_back();
  for (const Token& t : tokens) index.emplace(t.positions().start_index, &t);
  return index;
}

// Borrows from the node, which must outlive the view. With a body the span runs to the end of the
// end tag, otherwise it stops at the end of the start tag.
NodeView view_of(const Node& node, ElementCompiler& compiler) {
  NodeView v;
  v.tag = &node.start_tag();
  v.used = &compiler.new_used(UsedTokens{&node.used_variables()});
  v.introduced = &node.introduced_variables();
  v.contains_fills = node.contains_fills();
  v.start = v.tag->token.positions().start_index;
  if (const auto* wb = std::get_if<NodeWithBody>(&node.v)) {
    v.body = &wb->body.elements;
    v.end = wb->end_tag.token.positions().end_index;
  } else {
    v.end = v.tag->token.positions().end_index;
  }
  return v;
}

// The first error wins: a later call leaves it untouched. The result is false in both cases, so a
// caller can report and stop with one return.
bool ElementCompiler::fail(CompileErrorKind kind, std::initializer_list<std::string_view> parts) {
  if (error_) return false;
  std::string message;
  for (auto part : parts) message += part;
  error_ = CompileError{kind, std::move(message)};
  return false;
}

bool ElementCompiler::fail_too_deep() {
  return fail(CompileErrorKind::Value,
              {"Internal error: the template nests deeper than ", std::to_string(kMaxCompileDepth), " levels"});
}

// Peels off one control-flow attribute: a div with c-if and c-for becomes a c-if wrapper whose
// inner view is the div with c-for, and compile_body_into lowers that inner view in turn. Without
// such an attribute, out is just a copy of in.
bool ElementCompiler::lower(const NodeView& in, NodeView& out) {
  out = in;
  if (validation::is_control_flow_tag(in.name())) return true;
  const auto index = attribute_to_lower(in.tag->attrs);
  if (!index) return true;
  const HtmlAttr& attr = in.tag->attrs[*index];
  const TokenText& key = attr.key.content;

  const StructuralTagAttributes* rule = control_flow_rule(key);
  if (rule == nullptr)
    return fail(CompileErrorKind::Value, {"Unexpected TagRules for control flow tag '", key, "': not found in rules"});
  if (rule->count > 1)
    return fail(CompileErrorKind::Value, {"Unexpected TagRules for control flow tag '", key,
                                          "': tag allows multiple attributes, expected at most one"});
  // With a count of 0 the wrapper has no attribute, and the attribute's reads are dropped without
  // being appended to the wrapper.
  const bool keeps_attribute = rule->count == 1;
  const bool is_for = key == "c-for";

  // The element without the attribute and without the attribute's reads.
  HtmlStartTag changed;
  changed.token = in.tag->token;
  changed.name = in.tag->name;
  changed.is_self_closing = in.tag->is_self_closing;
  changed.attrs.reserve(in.tag->attrs.size() - 1);
  for (std::size_t i = 0; i < in.tag->attrs.size(); ++i)
    if (i != *index) changed.attrs.push_back(in.tag->attrs[i]);
  UsedTokens remaining{nullptr, in.used, &new_token_index(attr.used_variables)};

  NodeView element = in;
  element.tag = &new_tag(std::move(changed));
  element.used = &new_used(remaining);
  // The loop's names belong to the c-for wrapper alone. When c-if comes off first, the names stay
  // with the element until the c-for is lowered.
  if (is_for) element.introduced = &kNoTokens;

  // The wrapper spans exactly the element.
  HtmlStartTag wrapper_tag;
  wrapper_tag.token = in.tag->token;
  wrapper_tag.name = in.tag->name.with_content(key);
  if (keeps_attribute) {
    HtmlAttr renamed = attr;
    renamed.key = attr.key.with_content(rule->names[0]);
    wrapper_tag.attrs.push_back(std::move(renamed));
    // Set after the element's layer was stored, so the reads count for the wrapper and not for the
    // element as well.
    remaining.appended = &attr.used_variables;
  }
  NodeView wrapper;
  wrapper.tag = &new_tag(std::move(wrapper_tag));
  wrapper.inner = &new_view(element);
  wrapper.start = in.start;
  wrapper.end = in.end;
  wrapper.used = &new_used(remaining);
  wrapper.introduced = is_for ? in.introduced : &kNoTokens;
  out = wrapper;
  return true;
}

// At the start of a turn a filled ahead belongs to elements[i], which is then a node, so neither
// the expression nor the text case can skip it. On failure out may hold a part of the list.
bool ElementCompiler::compile_list(const std::vector<TemplateElement>& elements, Items& out) {
  std::optional<NodeView> ahead;  // the lowered view of elements[i], when already read
  std::size_t i = 0;
  while (i < elements.size()) {
    const TemplateElement& element = elements[i];
    if (const auto* expr = element.expr()) {
      emit_expr_node(out, *expr);
      ++i;
      continue;
    }
    if (const auto* text = element.text()) {
      emit_text(out, text->token.content);
      ++i;
      continue;
    }
    NodeView node;
    if (ahead) {
      node = *ahead;
      ahead.reset();
    } else if (!lower(view_of(element.as_node(), *this), node)) {
      return false;
    }
    ++i;
    const TokenText& name = node.name();
    if (name != "c-if" && name != "c-for") {
      if (!dispatch(node, out)) return false;
      continue;
    }

    std::vector<NodeView> group{node};
    std::vector<const Text*> pending;
    if (!collect_group(elements, i, ahead, group, pending)) return false;
    if (!compile_group(group, name == "c-if" ? "IfNode" : "ForNode", name, out)) return false;
    // These blanks follow the last branch in the source, so they go after the call. For c-if,
    // blank, c-else, newline, p, the first blank is gone and the newline is written here.
    for (const Text* blank : pending) emit_text(out, blank->token.content);
  }
  return true;
}

// Continuations of the group that group[0] opens, read from elements[i]
// on: blank texts between them are dropped, those after the last one are
// left in `pending`; the first other node read stays in `ahead`.
bool ElementCompiler::collect_group(const std::vector<TemplateElement>& elements, std::size_t& i,
                                    std::optional<NodeView>& ahead, std::vector<NodeView>& group,
                                    std::vector<const Text*>& pending) {
  // push_back below may move the views, so this reference has to lead to the tag and not into the
  // view.
  const TokenText& opener = group.front().name();
  while (true) {
    pending.clear();
    std::size_t j = i;
    while (j < elements.size()) {
      const Text* blank = blank_text(elements[j]);
      if (blank == nullptr) break;
      pending.push_back(blank);
      ++j;
    }
    i = j;
    if (j == elements.size()) return true;
    const auto* next = elements[j].node();
    if (next == nullptr) return true;
    NodeView next_view;
    // Lowering comes before the name test because a p with a c-else attribute is named c-else only
    // afterwards.
    if (!lower(view_of(*next, *this), next_view)) return false;
    if (!is_continuation(opener, next_view.name())) {
      ahead = next_view;
      return true;
    }
    group.push_back(next_view);
    i = j + 1;
  }
}

// Appends to the caller's list, so body text can merge with markup already there. Lowered wrappers
// count as levels too: a p with c-if and c-for uses one level for each wrapper and one for its own
// body.
bool ElementCompiler::compile_body_into(const NodeView& node, Items& out) {
  if (node.self_closing()) return true;
  if (depth_ >= kMaxCompileDepth) return fail_too_deep();
  ++depth_;
  bool ok;
  if (node.inner != nullptr) {
    NodeView inner;
    ok = lower(*node.inner, inner);
    if (ok) {
      ok = dispatch(inner, out);
    }
  } else {
    ok = compile_list(*node.body, out);
  }
  // Reached on failure as well, so the count stays balanced.
  --depth_;
  return ok;
}

bool ElementCompiler::compile_body_list(const NodeView& node, HostValue& list) {
  list = HostValue::list({});
  if (!compile_body_into(node, list.items)) return false;
  // Done once the list is complete: emit_text merges only into a Text item, and turning one into a
  // raw literal earlier would split the run.
  make_texts_safe(list.items);
  return true;
}

// A c-for or c-if comes here from compile_body_into as the inner view of a wrapper; it has no
// siblings, so it forms a group of one. compile_list sends its own through collect_group first.
bool ElementCompiler::dispatch(const NodeView& node, Items& out) {
  const TokenText& name = node.name();
  if (name == "c-slot") return compile_slot_fill(node, "SlotNode", out);
  if (name == "c-fill") return compile_slot_fill(node, "FillNode", out);
  if (name == "c-for") return compile_group({node}, "ForNode", "c-for", out);
  if (name == "c-raw") {
    if (node.body != nullptr)
      for (const auto& element : *node.body)
        if (const auto* text = element.text()) emit_text(out, text->token.content);
    return true;
  }
  if (name == "c-if") return compile_group({node}, "IfNode", "c-if", out);
  if (name.starts_with("c-")) {
    if (name.size() == 11 && is_c_component_name(name)) return compile_c_component(node, out);
    if (name.size() == 9 && is_c_element_name(name)) return compile_c_element(node, out);
    return compile_component(node, "range", out);
  }
  return compile_html_element(node, out);
}

// The call is appended only after all branches have compiled, so a failure leaves out as it was.
// The used names span the group and list a name once even if several branches read it; introduced
// names stay with their branch.
bool ElementCompiler::compile_group(const std::vector<NodeView>& group, std::string_view constructor,
                                    std::string_view first_tag, Items& out) {
  if (group.empty())
    return fail(CompileErrorKind::Value, {constructor, " requires at least one node (", first_tag, ")"});
  if (group.front().name() != first_tag)
    return fail(CompileErrorKind::Value, {"First node in ", constructor, " group must be ", first_tag});
  UniqueNames used;
  Items branches;
  branches.reserve(group.size());
  for (const NodeView& node : group) {
    Items attrs;
    if (!compile_ordinary_attributes(*node.tag, attrs)) return false;
    add_names(used, *node.used);
    HostValue body;
    if (!compile_body_list(node, body)) return false;
    branches.push_back(make_branch(node, std::move(attrs), std::move(body)));
  }
  emit_group_call(out, constructor, std::move(branches), used);
  return true;
}

// Keeps Text items from standing side by side: "a" then "b" give one item "ab", while a call in
// between starts a new one.
void emit_text(Items& out, std::string_view text) {
  if (!out.empty() && out.back().kind == HostValue::Kind::Text) {
    out.back().text += text;
    return;
  }
  out.push_back(HostValue::text_value(std::string(text)));
}

void emit(Items& out, HostValue value) {
  if (value.kind == HostValue::Kind::Text) {
    emit_text(out, value.text);
    return;
  }
  out.push_back(std::move(value));
}

HostValue source_value() { return HostValue::raw("source"); }

HostValue span_value(std::uint64_t start, std::uint64_t end) {
  return tuple_of(HostValue::integer(start), HostValue::integer(end));
}

HostValue span_value(const Token& token) {
  const TokenPositions at = token.positions();
  return span_value(at.start_index, at.end_index);
}

std::string_view constructor_for(HtmlAttrKind kind) {
  switch (kind) {
    case HtmlAttrKind::Expression: return "ExprHtmlAttr";
    case HtmlAttrKind::Template: return "TemplateHtmlAttr";
    default: return "StaticHtmlAttr";
  }
}

}  // namespace velto::template_parser::compiler
