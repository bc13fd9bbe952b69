/*
 * Writes the parsed template tree as text in a struct-like notation, for example Some(true) for a
 * set flag. The writers append to a shared output string and build on one another, down to
 * write_str and write_u64. write_template walks nested bodies with its own stack and leaves
 * elements without a body to write_element; write_node starts such a walk for a single node.
 * Strings are escaped, so line breaks in template text do not break up the output.
 */
#include "template_parser/debug_form.h"

#include <unicode/uchar.h>

#include <charconv>
#include <vector>

#include "text/utf8.h"

namespace velto::template_parser::debug {

namespace {

bool needs_unicode_escape(char32_t c) {
  // The plain space is a space separator too and would otherwise be escaped by the switch.
  if (c == U' ') return false;
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND)) return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:         // Cc
    case U_FORMAT_CHAR:          // Cf
    case U_SURROGATE:            // Cs
    case U_PRIVATE_USE_CHAR:     // Co
    case U_UNASSIGNED:           // Cn
    case U_LINE_SEPARATOR:       // Zl
    case U_PARAGRAPH_SEPARATOR:  // Zp
    case U_SPACE_SEPARATOR:      // Zs
      return true;
    default: return false;
  }
}

void write_hex_escape(std::string& out, char32_t c) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(c), 16);
  out += "\\u{";
  out.append(buf, res.ptr);
  out += '}';
}

// Shared by strings and quote characters; they differ only in which quote is escaped.
void write_char(std::string& out, char32_t c, char32_t quote) {
  // These come before the printable range because the backslash lies inside it; the quote test
  // sits there for the same reason. A quote of the other kind passes unescaped, so an apostrophe
  // in a string stays as it is.
  switch (c) {
    case U'\\': out += "\\\\"; return;
    case U'\0': out += "\\0"; return;
    case U'\t': out += "\\t"; return;
    case U'\r': out += "\\r"; return;
    case U'\n': out += "\\n"; return;
    default: break;
  }
  if (c == quote) {
    out += '\\';
    out += static_cast<char>(c);
    return;
  }
  if (c >= 0x20 && c < 0x7f) {
    out += static_cast<char>(c);
    return;
  }
  if (needs_unicode_escape(c)) {
    write_hex_escape(out, c);
    return;
  }
  utf8::append(out, c);
}

}  // namespace

void write_u64(std::string& out, std::uint64_t n) {
  // The largest 64-bit value has 20 digits, so the conversion fits and its error code needs no
  // test.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, res.ptr);
}

void write_str(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // Plain ASCII is copied byte by byte without decoding. Bytes from 0x80 up, controls, DEL,
    // double quotes and backslashes go through write_char.
    if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\') {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // decode also has to move i past the character it read; the loop depends on that to get on.
    write_char(out, utf8::decode(text, i), U'"');
  }
  out += '"';
}

void write_quote_char(std::string& out, char32_t c) {
  out += '\'';
  write_char(out, c, U'\'');
  out += '\'';
}

void write_token(std::string& out, const Token& t) {
  const TokenPositions at = t.positions();
  out += "Token { content: ";
  write_str(out, t.content);
  out += ", start_index: ";
  write_u64(out, at.start_index);
  out += ", end_index: ";
  write_u64(out, at.end_index);
  out += ", line_col: (";
  write_u64(out, at.line_col.line);
  out += ", ";
  write_u64(out, at.line_col.column);
  out += ") }";
}

void write_opt_token(std::string& out, const std::optional<Token>& t) {
  if (!t) {
    out += "None";
    return;
  }
  out += "Some(";
  write_token(out, *t);
  out += ')';
}

void write_opt_bool(std::string& out, const std::optional<bool>& b) {
  if (!b) {
    out += "None";
    return;
  }
  out += *b ? "Some(true)" : "Some(false)";
}

void write_comment(std::string& out, const Comment& c) {
  out += "Comment { token: ";
  write_token(out, c.token);
  out += ", value: ";
  write_token(out, c.value);
  out += " }";
}

void write_text(std::string& out, const Text& t) {
  out += "Text { token: ";
  write_token(out, t.token);
  out += " }";
}

void write_expr(std::string& out, const Expr& e) {
  out += "Expr { token: ";
  write_token(out, e.token);
  out += ", value: ";
  write_token(out, e.value);
  out += ", used_variables: ";
  write_tokens(out, e.used_variables);
  out += ", comments: ";
  write_comments(out, e.comments);
  out += " }";
}

void write_fill_data_field(std::string& out, const FillDataField& f) {
  out += "FillDataField { source: ";
  write_token(out, f.source);
  out += ", target: ";
  write_token(out, f.target);
  out += " }";
}

void write_fill_data_pattern(std::string& out, const FillDataPattern& p) {
  out += "FillDataPattern { token: ";
  write_token(out, p.token);
  out += ", whole: ";
  write_opt_token(out, p.whole);
  out += ", fields: ";
  write_list(out, p.fields, write_fill_data_field);
  out += ", rest: ";
  write_opt_token(out, p.rest);
  out += " }";
}

void write_html_attr(std::string& out, const HtmlAttr& a) {
  out += "HtmlAttr { token: ";
  write_token(out, a.token);
  out += ", key: ";
  write_token(out, a.key);
  out += ", value: ";
  write_opt_token(out, a.value);
  out += ", inner_value: ";
  write_opt_token(out, a.inner_value);
  out += ", quote_char: ";
  if (a.quote_char) {
    out += "Some(";
    write_quote_char(out, *a.quote_char);
    out += ')';
  } else {
    out += "None";
  }
  out += ", kind: ";
  out += html_attr_kind_name(a.kind);
  out += ", comments: ";
  write_comments(out, a.comments);
  out += ", used_variables: ";
  write_tokens(out, a.used_variables);
  out += ", fill_data_pattern: ";
  if (a.fill_data_pattern) {
    out += "Some(";
    write_fill_data_pattern(out, *a.fill_data_pattern);
    out += ')';
  } else {
    out += "None";
  }
  out += " }";
}

void write_start_tag(std::string& out, const HtmlStartTag& t) {
  out += "HtmlStartTag { token: ";
  write_token(out, t.token);
  out += ", name: ";
  write_token(out, t.name);
  out += ", attrs: ";
  write_list(out, t.attrs, write_html_attr);
  out += ", is_self_closing: ";
  write_bool(out, t.is_self_closing);
  out += ", comments: ";
  write_comments(out, t.comments);
  out += " }";
}

void write_end_tag(std::string& out, const HtmlEndTag& t) {
  out += "HtmlEndTag { token: ";
  write_token(out, t.token);
  out += ", name: ";
  write_token(out, t.name);
  out += ", comments: ";
  write_comments(out, t.comments);
  out += " }";
}

void write_slot(std::string& out, const StaticNamedSlot& s) {
  out += "StaticNamedSlot { token: ";
  write_token(out, s.token);
  out += ", required: ";
  write_opt_bool(out, s.required);
  out += " }";
}

namespace {

// Both node forms end in these fields, so their order and the closing brace are kept in one place.
void write_node_common_tail(std::string& out, const TokenList& used, const CompactList<Token>& introduced,
                            const CommentList& comments, bool contains_fills) {
  out += ", used_variables: ";
  write_tokens(out, used);
  out += ", introduced_variables: ";
  write_tokens(out, introduced);
  out += ", comments: ";
  write_comments(out, comments);
  out += ", contains_fills: ";
  write_bool(out, contains_fills);
  out += " }";
}

// A node with a body is written in three parts: this, its body, its tail.
void write_with_body_head(std::string& out, const NodeWithBody& n) {
  // Ends just before the body, which the caller has to write before write_with_body_tail.
  out += "WithBody { start_tag: ";
  write_start_tag(out, n.start_tag);
  out += ", end_tag: ";
  write_end_tag(out, n.end_tag);
  out += ", body: ";
}

void write_with_body_tail(std::string& out, const NodeWithBody& n) {
  write_node_common_tail(out, n.used_variables, n.introduced_variables, n.comments, n.contains_fills);
}

// A body is written in two parts: this and its elements, then the rest.
void write_template_head(std::string& out) { out += "Template { elements: ["; }

void write_template_tail(std::string& out, const Template& t) {
  out += "], comments: ";
  write_comments(out, t.comments);
  out += ", used_variables: ";
  write_tokens(out, t.used_variables);
  out += ", slots: ";
  write_list(out, t.slots, write_slot);
  out += " }";
}

}  // namespace

// A loop over the bodies still open, kept on the heap: the text of a deep
// tree needs no stack per level.
void write_template(std::string& out, const Template& t) {
  struct Open {
    const Template* body;
    const NodeWithBody* node;  // whose body it is; null for `t`
    std::size_t next;          // the element to write next
  };
  // The root has no node, so no parenthesis follows its tail. For a div holding one text, the div
  // is pushed on top of the root, the text is written, the div's tail and a parenthesis follow,
  // and then the root's tail.
  std::vector<Open> open{{&t, nullptr, 0}};
  write_template_head(out);
  while (!open.empty()) {
    // push_back below can move the entries and make this reference invalid, so it is not used
    // after that call, and next is advanced before it.
    Open& top = open.back();
    if (top.next == top.body->elements.size()) {
      write_template_tail(out, *top.body);
      // Copied out first because pop_back destroys the entry that top refers to.
      const NodeWithBody* node = top.node;
      open.pop_back();
      if (node) {
        write_with_body_tail(out, *node);
        // Closes the "Node(" written when this body was pushed.
        out += ')';
      }
      continue;
    }
    if (top.next > 0) out += ", ";
    const TemplateElement& e = top.body->elements[top.next++];
    const Node* n = e.node();
    const NodeWithBody* wb = n ? std::get_if<NodeWithBody>(&n->v) : nullptr;
    // Expressions, texts and self-closing nodes have no nested body to walk, so write_element
    // finishes them at once.
    if (!wb) {
      write_element(out, e);
      continue;
    }
    out += "Node(";
    write_with_body_head(out, *wb);
    write_template_head(out);
    open.push_back({&wb->body, wb, 0});
  }
}

// Goes at most one call deep into write_template: nested bodies are taken up by its loop, which
// does not send nodes with a body back here.
void write_node(std::string& out, const Node& n) {
  if (const auto* wb = std::get_if<NodeWithBody>(&n.v)) {
    write_with_body_head(out, *wb);
    write_template(out, wb->body);
    write_with_body_tail(out, *wb);
    return;
  }
  // The form with a body was ruled out above; std::get would throw if the node did not hold this
  // one.
  const auto& sc = std::get<NodeSelfClosing>(n.v);
  out += "SelfClosing { start_tag: ";
  write_start_tag(out, sc.start_tag);
  write_node_common_tail(out, sc.used_variables, sc.introduced_variables, sc.comments, sc.contains_fills);
}

// A node with a body goes through write_node and a fresh walk here; the loop in write_template
// opens such nodes itself and writes the same "Node(" prefix and parenthesis, so the two must stay
// alike.
void write_element(std::string& out, const TemplateElement& e) {
  switch (e.kind()) {
    case TemplateElement::Kind::Node:
      out += "Node(";
      write_node(out, e.as_node());
      break;
    case TemplateElement::Kind::Expr:
      out += "Expr(";
      write_expr(out, e.as_expr());
      break;
    case TemplateElement::Kind::Text:
      out += "Text(";
      write_text(out, e.as_text());
      break;
  }
  out += ')';
}

void write_string_list(std::string& out, const std::vector<std::string>& items) {
  write_list(out, items, [](std::string& o, const std::string& s) { write_str(o, s); });
}

}  // namespace velto::template_parser::debug
