// Compact text form of a parsed tree, leaves with their ranges, so tests can
// compare whole trees in one line: "text"@start-end.
#pragma once

#include <string>

#include "fluent/ast.h"

namespace velto::fluent::testing {

// Appends its pieces in order (avoids gcc 12's -Wrestrict false positive on
// "literal" + std::string).
template <class... T>
std::string cat(const T&... pieces) {
  // The comma fold runs left to right, so pieces land in argument order. Each piece must convert
  // to std::string_view.
  std::string out;
  (out.append(std::string_view(pieces)), ...);
  return out;
}

// Only line breaks are escaped, which keeps a dump on one line; quotes inside the text are copied
// as they are. The range counts source bytes, so it can be shorter than the printed text: a lone
// newline spanning 4 to 5 prints as "\n"@4-5.
inline std::string dump(const SourceSpanText& s) {
  std::string out = "\"";
  for (char c : s.text()) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out + "\"@" + std::to_string(s.start()) + "-" + std::to_string(s.end());
}

// Declared ahead because the overloads recurse into each other: a pattern holds placeables, a
// placeable holds an expression, and a select expression holds patterns again.
std::string dump(const Pattern& p);
std::string dump(const Expression& e);

inline std::string dump(const InlineExpression& e);

// Positional arguments come before named ones whatever their source order, which only the ranges
// reveal. Each argument is followed by a space, the last one too, so one number prints as
// (Num"1"@5-6 ) and an empty list as ().
inline std::string dump(const CallArguments& a) {
  std::string out = "(";
  for (const auto& p : a.positional) out += dump(p) + " ";
  for (const auto& n : a.named) out += dump(n.name.name) + ":" + dump(n.value) + " ";
  return out + ")";
}

inline std::string dump(const InlineExpression& e) {
  if (auto* s = std::get_if<StringLiteral>(&e.value)) return cat("Str", dump(s->value));
  if (auto* n = std::get_if<NumberLiteral>(&e.value)) return cat("Num", dump(n->value));
  if (auto* f = std::get_if<FunctionReference>(&e.value)) return cat("Fn", dump(f->id.name), dump(f->arguments));
  if (auto* m = std::get_if<MessageReference>(&e.value))
    return cat("Msg", dump(m->id.name), m->attribute ? cat(".", dump(m->attribute->name)) : "");
  // An absent argument list prints nothing, while a present but empty one prints (), so the two
  // stay distinguishable.
  if (auto* t = std::get_if<TermReference>(&e.value))
    return cat("Term", dump(t->id.name), t->attribute ? cat(".", dump(t->attribute->name)) : "",
               t->arguments ? dump(*t->arguments) : "");
  if (auto* v = std::get_if<VariableReference>(&e.value)) return cat("Var", dump(v->id.name));
  // Placeable is the last alternative left; std::get throws if a new kind is added without a
  // branch above.
  return cat("{", dump(*std::get<Placeable>(e.value).expression), "}");
}

inline std::string dump(const Expression& e) {
  if (auto* s = std::get_if<SelectExpression>(&e.value)) {
    std::string out = cat("Select(", dump(s->selector), " ->");
    for (const Variant& v : s->variants) {
      out += ' ';
      if (v.is_default) out += '*';
      out += '[';
      // Identifier and number keys print alike, without a prefix, so a dump doesn't tell which
      // kind a key was.
      if (auto* id = std::get_if<Identifier>(&v.key)) out += dump(id->name);
      else out += dump(std::get<NumberLiteral>(v.key).value);
      out += cat("]", dump(v.value));
    }
    return out + ")";
  }
  return dump(std::get<InlineExpression>(e.value));
}

// Adjacent text elements stay visible as separate quoted pieces, so a comparison also checks how
// the text was split. A pattern without elements prints as [].
inline std::string dump(const Pattern& p) {
  std::string out = "[";
  bool first = true;
  for (const auto& el : p.elements) {
    if (!first) out += " ";
    first = false;
    if (auto* t = std::get_if<TextElement>(&el)) out += dump(t->value);
    else out += cat("{", dump(*std::get<Placeable>(el).expression), "}");
  }
  return out + "]";
}

inline std::string dump_lines(const char* kind, const NodeList<SourceSpanText>& lines) {
  std::string out = kind;
  out += "(";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += ' ';
    out += dump(lines[i]);
  }
  return out + ")";
}

// Each attribute brings its own leading space, so callers append the result directly and an empty
// list adds nothing.
inline std::string dump_attrs(const NodeList<Attribute>& attrs) {
  std::string out;
  for (const auto& a : attrs) out += cat(" .", dump(a.id.name), "=", dump(a.value));
  return out;
}

inline std::string dump(const Entry& e) {
  if (auto* m = std::get_if<Message>(&e)) {
    std::string out = cat("Message(", dump(m->id.name));
    // A message may have no value, and then the "=" is left out as well; a term's value is printed
    // unconditionally.
    if (m->value) out += cat("=", dump(*m->value));
    out += dump_attrs(m->attributes);
    if (m->comment) out += cat(" ", dump_lines("Comment", m->comment->content));
    return out + ")";
  }
  if (auto* t = std::get_if<Term>(&e)) {
    std::string out = cat("Term(", dump(t->id.name), "=", dump(t->value), dump_attrs(t->attributes));
    if (t->comment) out += cat(" ", dump_lines("Comment", t->comment->content));
    return out + ")";
  }
  if (auto* c = std::get_if<Comment>(&e)) return dump_lines("Comment", c->content);
  if (auto* c = std::get_if<GroupComment>(&e)) return dump_lines("GroupComment", c->content);
  if (auto* c = std::get_if<ResourceComment>(&e)) return dump_lines("ResourceComment", c->content);
  return cat("Junk(", dump(std::get<Junk>(e).content), ")");
}

// Entries are joined by newlines with none at the end. Line breaks inside text are escaped, so a
// raw newline in the dump always separates two entries.
inline std::string dump(const Resource& r) {
  std::string out;
  for (std::size_t i = 0; i < r.body.size(); ++i) {
    if (i) out += '\n';
    out += dump(r.body[i]);
  }
  return out;
}

}  // namespace velto::fluent::testing
