// Ordinary HTML elements (static markup where possible, one
// ElementAttrsNode call when an attribute needs the runtime) and the
// attribute constructor calls that every node compiler uses.
#include "template_parser/compiler/element_compiler.h"
#include "template_parser/compiler/names.h"
#include "template_parser/compiler/safe_values.h"
#include "template_parser/parser/context.h"

namespace velto::template_parser::compiler {

namespace {

constexpr std::string_view kMorphMarker = " data-velto-morph=\"ignore\"";

// One such attribute is enough for emit_start_tag to hand the whole set to a runtime call.
bool needs_runtime(const HtmlAttr& attr) {
  return attr.kind == HtmlAttrKind::Expression || attr.kind == HtmlAttrKind::Template ||
         has_dynamic_attribute_prefix(attr.key.content);
}

// Source names are passed as written and target names in Form C. A pattern without a rest name
// passes an empty string in its place.
HostValue fill_data_binding(const FillDataPattern& pattern) {
  std::vector<HostValue> fields;
  fields.reserve(pattern.fields.size());
  for (const auto& f : pattern.fields)
    fields.push_back(tuple_of(safe_quoted(std::string(f.source.content)), safe_quoted(nfc(f.target.content))));
  return call_of("FillDataBinding", HostValue::tuple(std::move(fields)),
                 safe_quoted(pattern.rest ? nfc(pattern.rest->content) : std::string()));
}

// The fill data pattern is tested first and overrides the attribute's kind. An expression or
// static attribute gives true both without a value and with an empty one; a Template attribute
// without a value gives empty text.
HostValue attribute_value(const HtmlAttr& attr) {
  if (attr.fill_data_pattern) {
    if (attr.fill_data_pattern->whole) return safe_text(nfc(attr.fill_data_pattern->whole->content));
    return fill_data_binding(*attr.fill_data_pattern);
  }
  if (attr.kind == HtmlAttrKind::Template) {
    if (!attr.inner_value) return safe_text(std::string());
    const TokenText& inner = attr.inner_value->content;
    auto fragment = split_fragment_value(inner);
    return safe_text(std::string(fragment ? fragment->inner : std::string_view(inner)));
  }
  if (!attr.inner_value || attr.inner_value->content.empty()) return HostValue::boolean(true);
  return safe_text(std::string(attr.inner_value->content));
}

// A static attribute as written: the value keeps its quotes; an empty value
// leaves the bare key. True when the markup ends in an unquoted value.
bool emit_static_attribute(Items& out, const HtmlAttr& attr) {
  emit_text(out, " ");
  emit_text(out, attr.key.content);
  if (!attr.inner_value || attr.inner_value->content.empty()) return false;
  emit_text(out, "=");
  if (attr.value) {
    emit_text(out, attr.value->content);
    // For a=b this is true, for a="b" false; emit_start_tag uses it to choose the ending of the
    // tag.
    return !attr.quote_char;
  }
  // only a hand-built tree lacks the value token
  emit_text(out, "\"");
  emit_text(out, attr.inner_value->content);
  emit_text(out, "\"");
  return false;
}

}  // namespace

HostValue ElementCompiler::compile_attribute(const HtmlAttr& attr, std::string_view constructor) {
  std::vector<HostValue> used;
  used.reserve(attr.used_variables.size());
  for (const auto& t : attr.used_variables) used.push_back(safe_quoted(std::string(t.content)));
  return call_of(std::string(constructor), source_value(), span_value(attr.token),
                 safe_text(std::string(attr.key.content)), attribute_value(attr), HostValue::tuple(std::move(used)));
}

// Meta attributes are an error here; emit_start_tag handles them itself and calls
// compile_attribute directly for the rest.
bool ElementCompiler::compile_ordinary_attributes(const HtmlStartTag& tag, std::vector<HostValue>& calls) {
  calls.reserve(tag.attrs.size());
  for (const auto& attr : tag.attrs) {
    if (attr.kind == HtmlAttrKind::Meta)
      return fail(CompileErrorKind::Value,
                  {"Internal error: '#c-*' attribute '", attr.key.content, "' reached ordinary attribute compilation"});
    calls.push_back(compile_attribute(attr, constructor_for(attr.kind)));
  }
  return true;
}

// All three parts write into the same list, so a static element with static children ends up as a
// single text item, merged with static text before it.
bool ElementCompiler::compile_html_element(const NodeView& node, Items& out) {
  if (!emit_start_tag(node, out)) return false;
  if (!node.self_closing() && !compile_body_into(node, out)) return false;
  emit_end_tag(node, out);
  return true;
}

// "<" + name, the attributes (as markup or one ElementAttrsNode call), the
// meta attributes, and ">" (or "/>" for a self-closing void element, with a
// space before it after an unquoted value).
bool ElementCompiler::emit_start_tag(const NodeView& node, Items& out) {
  const HtmlStartTag& tag = *node.tag;
  const TokenText& name = tag.name.content;
  emit_text(out, "<");
  emit_text(out, name);

  bool dynamic = false;
  bool ends_unquoted = false;  // "/>" right after it would join the value
  // Decided before any attribute is written, because one runtime attribute turns the static ones
  // into constructor calls too.
  for (const auto& attr : tag.attrs)
    if (attr.kind != HtmlAttrKind::Meta && needs_runtime(attr)) dynamic = true;

  if (dynamic) {
    Items calls;
    UniqueNames used;
    for (const auto& attr : tag.attrs) {
      if (attr.kind == HtmlAttrKind::Meta) continue;
      calls.push_back(compile_attribute(attr, constructor_for(attr.kind)));
      // Names are put in Form C before the duplicate test here, while the lists inside the
      // attribute calls keep them as written.
      for (const auto& t : attr.used_variables) used.add(nfc(t.content));
    }
    emit(out, call_of("ElementAttrsNode", source_value(), span_value(tag.token), HostValue::tuple(std::move(calls)),
                      quoted_names(used.take())));
  } else {
    // Overwritten on each pass, so after the loop it tells about the last attribute written.
    for (const auto& attr : tag.attrs)
      if (attr.kind != HtmlAttrKind::Meta) ends_unquoted = emit_static_attribute(out, attr);
  }

  // Meta attributes come after all others, wherever they stood in the tag.
  for (const auto& attr : tag.attrs) {
    if (attr.kind != HtmlAttrKind::Meta) continue;
    const TokenText& key = attr.key.content;
    if (key == "#c-ignore") {
      emit_text(out, kMorphMarker);
      // The marker ends in a quote, so a slash can follow it directly.
      ends_unquoted = false;
    } else if (key == "#c-key") {
      if (!attr.inner_value || is_blank(attr.inner_value->content))
        return fail(CompileErrorKind::Value,
                    {"Internal error: '#c-key' reached the compiler without its expression value"});
      // The constructor is named outright because constructor_for would give StaticHtmlAttr for
      // the Meta kind.
      emit(out, call_of("ElementKeyNode", compile_attribute(attr, "ExprHtmlAttr")));
    } else {
      return fail(CompileErrorKind::Value,
                  {"Internal error: unexpected '#c-*' attribute '", key,
                   "' reached the compiler (the parser accepts only '#c-key' and '#c-ignore')"});
    }
  }
  // A self-closing div gets ">" here and its end tag from emit_end_tag, while a self-closing br
  // ends here. After an unquoted a=b, a slash with no space before it would make the value "b/".
  if (!node.self_closing() || !is_void_element(name)) {
    emit_text(out, ">");
  } else {
    emit_text(out, ends_unquoted ? " />" : "/>");
  }
  return true;
}

void ElementCompiler::emit_end_tag(const NodeView& node, Items& out) {
  const TokenText& name = node.name();
  // The same condition as in emit_start_tag; the two must agree, or an element would be closed
  // twice or not at all.
  if (node.self_closing() && is_void_element(name)) return;
  emit_text(out, "</");
  emit_text(out, name);
  emit_text(out, ">");
}

}  // namespace velto::template_parser::compiler
