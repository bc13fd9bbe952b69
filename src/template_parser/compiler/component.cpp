// Component tags, slots and fills become single runtime calls; c-element
// and c-component are resolved to the element or component they name first.
#include "template_parser/compiler/element_compiler.h"
#include "template_parser/compiler/names.h"
#include "template_parser/compiler/safe_values.h"
#include "text/ascii.h"

namespace velto::template_parser::compiler {

namespace {

// None when a c-bind attribute is present; otherwise the first non-empty
// static `is` value.
std::optional<std::string_view> static_is_value(const NodeView& node) {
  // A separate first pass lets a c-bind anywhere on the tag win, even one written after `is`.
  const auto& attrs = node.tag->attrs;
  for (const auto& attr : attrs)
    if (attr.key.content == "c-bind") return std::nullopt;
  // The view returned points into the attribute's own text, so it is valid only as long as the tag
  // is. An empty `is=""` is passed over and the search goes on.
  for (const auto& attr : attrs)
    if (is_static_is_attribute(node.name(), attr.key.content) && attr.inner_value && !attr.inner_value->content.empty())
      return std::string_view(attr.inner_value->content);
  return std::nullopt;
}

bool has_static_and_dynamic_is(const NodeView& node) {
  bool has_static = false, has_dynamic = false;
  for (const auto& attr : node.tag->attrs) {
    // Both flags gather over all attributes, so their order does not matter. An empty `is` counts
    // here, although static_is_value skips it.
    has_static |= is_static_is_attribute(node.name(), attr.key.content);
    has_dynamic |= is_dynamic_is_attribute(node.name(), attr.key.content);
  }
  return has_static && has_dynamic;
}

bool has_non_blank_content(const std::vector<TemplateElement>& body) {
  for (const auto& element : body) {
    const auto* text = element.text();
    // Anything that is not text counts as content, so a body of line breaks and spaces gives false
    // but one holding a single element gives true.
    if (text == nullptr || !is_blank(text->token.content)) return true;
  }
  return false;
}

}  // namespace

bool ElementCompiler::compile_slot_fill(const NodeView& node, std::string_view constructor, Items& out) {
  Items attrs;
  // Attributes are compiled before the body, so when both are faulty the attribute error is the
  // one reported.
  if (!compile_ordinary_attributes(*node.tag, attrs)) return false;
  HostValue body;
  if (!compile_body_list(node, body)) return false;
  emit_slot_fill_call(out, constructor, node, std::move(attrs), std::move(body));
  return true;
}

bool ElementCompiler::compile_component(const NodeView& node, std::string_view metadata_kind, Items& out) {
  // emit_component_call cuts the first two characters off the name, which is only right if the
  // prefix is there.
  if (!node.name().starts_with("c-"))
    return fail(CompileErrorKind::Value, {"Component node must start with 'c-' prefix: ", node.name()});
  Items attrs = component_attributes(node);
  HostValue body;
  if (!compile_body_list(node, body)) return false;
  return emit_component_call(out, node, metadata_kind, std::move(attrs), std::move(body));
}

Items ElementCompiler::component_attributes(const NodeView& node) {
  Items attrs;
  // Meta attributes are left out here; emit_component_call reads them from the tag and puts them
  // in the metadata argument.
  for (const auto& attr : node.tag->attrs)
    if (attr.kind != HtmlAttrKind::Meta) attrs.push_back(compile_attribute(attr, constructor_for(attr.kind)));
  return attrs;
}

void ElementCompiler::emit_slot_fill_call(Items& out, std::string_view constructor, const NodeView& node, Items attrs,
                                          HostValue body) {
  // The arguments are positional, so their order is part of the contract with the runtime
  // constructor. Both `used` and `introduced` must be set on the node.
  out.push_back(call_of(std::string(constructor), source_value(), span_value(node.start, node.end),
                        HostValue::tuple(std::move(attrs)), std::move(body),
                        quoted_names(node.used->normalized_unique_names()),
                        quoted_names(normalized_unique_names(*node.introduced))));
}

bool ElementCompiler::emit_component_call(Items& out, const NodeView& node, std::string_view metadata_kind, Items attrs,
                                          HostValue body) {
  const HtmlAttr* key = nullptr;
  bool ignore = false, any_meta = false;
  for (const auto& attr : node.tag->attrs) {
    if (attr.kind != HtmlAttrKind::Meta) continue;
    any_meta = true;
    const TokenText& meta = attr.key.content;
    // True only for a second `#c-key` or a second `#c-ignore`. Any other key passes this test and
    // is refused by the last branch below.
    if (meta == "#c-key" ? key != nullptr : meta == "#c-ignore" ? ignore : false)
      return fail(CompileErrorKind::Value, {"Internal error: duplicate '", meta, "' metadata on component tag"});
    if (meta == "#c-key") {
      key = &attr;
    } else if (meta == "#c-ignore") {
      ignore = true;
    } else {
      return fail(CompileErrorKind::Value,
                  {"Internal error: unexpected '#c-*' attribute '", meta, "' on component tag"});
    }
  }
  // The name goes out without its prefix and in lower case, so `c-MyCard` becomes `mycard`. These
  // seven arguments are fixed; metadata can only follow as an eighth.
  Items args = values(source_value(), span_value(node.start, node.end), HostValue::tuple(std::move(attrs)),
                      std::move(body), quoted_names(node.used->normalized_unique_names()),
                      safe_text(ascii::to_lower(std::string_view(node.name()).substr(2))),
                      HostValue::boolean(node.contains_fills));
  // Without meta attributes the argument is left out altogether. Otherwise the tuple starts with
  // the kind, then holds the key and then the morph entry, whatever order the tag had them in.
  if (any_meta) {
    Items metadata = values(HostValue::quoted(std::string(metadata_kind)));
    if (key != nullptr) metadata.push_back(tuple_of(HostValue::quoted("key"), compile_attribute(*key, "ExprHtmlAttr")));
    if (ignore) metadata.push_back(tuple_of(HostValue::quoted("morph"), HostValue::quoted("ignore")));
    args.push_back(HostValue::tuple(std::move(metadata)));
  }
  out.push_back(HostValue::call("ComponentNode", std::move(args)));
  return true;
}

bool ElementCompiler::compile_c_element(const NodeView& node, Items& out) {
  if (has_static_and_dynamic_is(node))
    return fail(CompileErrorKind::Syntax, {"<", node.name(), "> accepts either 'is' or 'c-is', not both"});
  // With fills in the body, or with no usable static name, the tag cannot become plain markup here
  // and is compiled as a component call instead.
  if (node.contains_fills) return compile_component(node, "element", out);
  const auto value = static_is_value(node);
  if (!value) return compile_component(node, "element", out);
  if (!is_valid_html_tag_name(*value))
    return fail(CompileErrorKind::Syntax, {"<c-element>: ", *value, " is not a valid HTML tag name"});

  // The copy is shallow: body and name lists are shared with `node`, and only the tag is replaced,
  // by one that lives in the compiler's storage.
  NodeView element = node;
  element.tag = renamed_tag(*node.tag, *value, RemovedIs::AnyCase);
  // A void element written with an end tag may hold only blank text. `is="br"` around a line break
  // compiles, while around "hi" it is a syntax error. Clearing both body pointers makes
  // self_closing() true for the element compiler.
  if (is_void_element(*value) && !node.self_closing()) {
    // A wrapper never reaches here: its name is a control-flow tag.
    if (node.body != nullptr && has_non_blank_content(*node.body))
      return fail(CompileErrorKind::Syntax, {"<c-element>: void element '", *value, "' cannot have children"});
    element.body = nullptr;
    element.inner = nullptr;
  }
  return compile_html_element(element, out);
}

bool ElementCompiler::compile_c_component(const NodeView& node, Items& out) {
  if (has_static_and_dynamic_is(node))
    return fail(CompileErrorKind::Syntax, {"<", node.name(), "> accepts either 'is' or 'c-is', not both"});
  const auto value = static_is_value(node);
  if (!value) return compile_component(node, "range", out);
  NodeView component = node;
  // `is="Card"` renames the tag to `c-Card`, which meets the prefix check in compile_component and
  // is emitted as `card`.
  component.tag = renamed_tag(*node.tag, *value, RemovedIs::Exact);
  return compile_component(component, "range", out);
}

const HtmlStartTag* ElementCompiler::renamed_tag(const HtmlStartTag& tag, std::string_view value, RemovedIs removed) {
  // The new tag sits in a deque, so the pointer returned stays valid as more tags are added, but
  // no longer than the compiler itself.
  HtmlStartTag& out = new_tag({});
  out.token = tag.token;
  out.name = tag.name.with_content(removed == RemovedIs::Exact ? "c-" + std::string(value) : std::string(value));
  out.is_self_closing = tag.is_self_closing;
  for (const auto& attr : tag.attrs) {
    // An attribute spelled `IS` is therefore kept for c-component and dropped for c-element.
    // Dynamic `c-is` keys match neither test and are copied.
    const bool drop = removed == RemovedIs::Exact ? attr.key.content == "is" : ascii::iequals(attr.key.content, "is");
    if (!drop) out.attrs.push_back(attr);
  }
  return &out;
}

}  // namespace velto::template_parser::compiler
