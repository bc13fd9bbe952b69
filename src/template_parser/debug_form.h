// The one textual rendering of tree values nested inside every repr:
// records as `Name { field: value, ... }`, optionals as `None`/`Some(...)`,
// strings quoted with escapes.
#pragma once

#include <string>
#include <string_view>

#include "template_parser/ast.h"

namespace velto::template_parser::debug {

void write_str(std::string& out, std::string_view text);
void write_quote_char(std::string& out, char32_t c);
void write_token(std::string& out, const Token& t);
void write_opt_token(std::string& out, const std::optional<Token>& t);
void write_comment(std::string& out, const Comment& c);
void write_text(std::string& out, const Text& t);
void write_expr(std::string& out, const Expr& e);
void write_fill_data_field(std::string& out, const FillDataField& f);
void write_fill_data_pattern(std::string& out, const FillDataPattern& p);
void write_html_attr(std::string& out, const HtmlAttr& a);
void write_start_tag(std::string& out, const HtmlStartTag& t);
void write_end_tag(std::string& out, const HtmlEndTag& t);
void write_slot(std::string& out, const StaticNamedSlot& s);
void write_template(std::string& out, const Template& t);
void write_node(std::string& out, const Node& n);                // `WithBody { ... }`
void write_element(std::string& out, const TemplateElement& e);  // `Expr(Expr { ... })`
void write_opt_bool(std::string& out, const std::optional<bool>& b);
void write_string_list(std::string& out, const std::vector<std::string>& items);

// Takes whatever a range-for can walk, and calls `write_item(out, item)` for each element in
// order, so a plain writer such as `write_token` can be passed as it is. An empty list comes out
// as `[]`.
template <class Items, class F>
void write_list(std::string& out, const Items& items, F&& write_item) {
  out += '[';
  bool first = true;
  for (const auto& item : items) {
    // The separator goes before an item instead of after it, so nothing has to be trimmed at the
    // end: items a, b, c give `[a, b, c]`, and a single item gives `[a]`.
    if (!first) out += ", ";
    first = false;
    write_item(out, item);
  }
  out += ']';
}

// The overloads differ only in container type, so the same tokens render alike whichever container
// holds them. `write_token` is passed by name and its type deduced, so it must stay a single
// function: a second overload of that name would make these calls ambiguous. The same holds for
// `write_comment` below.
inline void write_tokens(std::string& out, const std::vector<Token>& v) { write_list(out, v, write_token); }
inline void write_tokens(std::string& out, const TokenList& v) { write_list(out, v, write_token); }
inline void write_tokens(std::string& out, const CompactList<Token>& v) { write_list(out, v, write_token); }
inline void write_comments(std::string& out, const std::vector<Comment>& v) { write_list(out, v, write_comment); }
inline void write_comments(std::string& out, const CommentList& v) { write_list(out, v, write_comment); }
inline void write_comments(std::string& out, const CompactList<Comment>& v) { write_list(out, v, write_comment); }
inline void write_bool(std::string& out, bool b) { out += b ? "true" : "false"; }
void write_u64(std::string& out, std::uint64_t n);

}  // namespace velto::template_parser::debug
