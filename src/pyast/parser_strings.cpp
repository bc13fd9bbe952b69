// Adjacent string literals, f-strings and t-strings with their fields.
#include "pyast/parser_impl.h"

#include "pyast/string_literal.h"

namespace velto::pyast {

// Adjacent string literals: one Constant, or one JoinedStr / TemplateStr.
Expr* Parser::strings() {
  // Tokens are consumed in a loop that shares one `pending` buffer, so text from neighbouring
  // literals merges into one Constant until a field forces a flush. For "a" f"b{x}c" "d" the
  // values are Constant "ab", the field for x, then Constant "cd".
  std::uint32_t s = cur().start;
  bool any_f = false, any_t = false, any_bytes = false, any_plain = false;
  // scratch_ is shared with the enclosing rules. Only entries from `base` on belong to this run,
  // and take(base) removes exactly those.
  std::size_t base = scratch_.size();
  std::string pending;  // literal text not yet flushed into a Constant
  std::uint32_t pending_start = s;
  bool first = true;
  StringStyle style;
  auto flush = [&](std::uint32_t end) {
    // Empty text yields no Constant, so f"{x}" holds just its field.
    if (pending.empty()) return;
    Constant* c = node<Constant>(ExprKind::Constant, pending_start, end);
    c->value_kind = ConstKind::Str;
    c->text = a_.copy(pending);
    c->style = style;
    scratch_.push_back(c);
    pending.clear();
  };
  while (true) {
    const Token& t = cur();
    if (t.kind == TokenKind::String) {
      std::string_view w = text(t);
      // The index of the first quote is also the length of the prefix.
      std::size_t q = w.find_first_of("'\"");
      std::string_view prefix = w.substr(0, q);
      bool raw = false, bytes = false, u = false, upper = false;
      for (char c : prefix) {
        // Setting bit 0x20 lowercases an ASCII letter, so a prefix character that changes was
        // upper case.
        char l = c | 0x20;
        raw |= l == 'r';
        bytes |= l == 'b';
        u |= l == 'u';
        upper |= c != l;
      }
      // The size test comes first: it keeps the indexing in range and stops the empty literal ""
      // from counting as the start of a triple quote.
      bool triple = w.size() >= q + 6 && w[q + 1] == w[q] && w[q + 2] == w[q];
      std::size_t ql = triple ? 3 : 1;
      // The first literal alone sets the style, and every Constant built from this run carries it.
      if (first) style = StringStyle{w[q], triple, raw, u, upper};
      if (bytes) any_bytes = true;
      else any_plain = true;
      if (pending.empty()) pending_start = t.start;
      SyntaxError e;
      // The body lies between the quotes. For rb'''x''' q is 2 and ql is 3, so it starts at offset
      // 5 and has length 9 - 2 - 6 = 1.
      if (!decode_string_body(w.substr(q + ql, w.size() - q - 2 * ql), static_cast<std::uint32_t>(t.start + q + ql),
                              StringDecodeOptions{raw, bytes, false}, pending, e)) {
        return fail(e.message, e.start, e.end);
      }
      ++p_;
    } else if (t.kind == TokenKind::FStringStart || t.kind == TokenKind::TStringStart) {
      bool is_t = t.kind == TokenKind::TStringStart;
      (is_t ? any_t : any_f) = true;
      if (first) {
        std::string_view w = text(t);
        std::size_t q = w.find_first_of("'\"");
        bool raw = false, upper = false;
        for (std::size_t k = 0; k < q; ++k) {
          raw |= (w[k] | 0x20) == 'r';
          upper |= (w[k] | 0x20) != w[k];
        }
        // The start token ends with its opening quotes, so three characters after the prefix mean
        // a triple quote.
        style = StringStyle{w[q], w.size() - q == 3, raw, false, upper};
      }
      if (!fstring(is_t, pending, pending_start, flush)) return nullptr;
    } else {
      break;
    }
    first = false;
  }
  std::uint32_t e = prev_end();
  // Mixing is judged once the whole run is consumed, so the error range covers all the literals.
  if (any_bytes && (any_plain || any_f || any_t)) return fail("cannot mix bytes and nonbytes literals", s, e);
  if (any_t && (any_plain || any_f)) return fail("cannot mix t-string literals with string or bytes literals", s, e);
  // Built directly rather than through flush, which would drop an empty literal: "" must still
  // give a Constant.
  if (!any_f && !any_t) {
    Constant* c = node<Constant>(ExprKind::Constant, s, e);
    c->value_kind = any_bytes ? ConstKind::Bytes : ConstKind::Str;
    c->text = a_.copy(pending);
    c->style = style;
    return c;
  }
  flush(e);
  JoinedStr* j = node<JoinedStr>(any_t ? ExprKind::TemplateStr : ExprKind::JoinedStr, s, e);
  j->values = take(base);
  return done(j);
}

// One f-string or t-string, from its start token through its end token.
// Literal text goes to `pending`; fields are pushed on scratch_.
template <class Flush>
bool Parser::fstring(bool is_t, std::string& pending, std::uint32_t& pending_start, Flush& flush) {
  const Token& st = cur();
  std::string_view w = text(st);
  bool raw = false;
  for (char c : w) raw |= (c | 0x20) == 'r';
  ++p_;
  TokenKind middle = is_t ? TokenKind::TStringMiddle : TokenKind::FStringMiddle;
  TokenKind end = is_t ? TokenKind::TStringEnd : TokenKind::FStringEnd;
  while (true) {
    const Token& t = cur();
    if (t.kind == middle) {
      if (pending.empty()) pending_start = t.start;
      SyntaxError e;
      if (!decode_string_body(text(t), t.start, StringDecodeOptions{raw, false, true}, pending, e)) {
        fail(e.message, e.start, e.end);
        return false;
      }
      ++p_;
    } else if (t.kind == end) {
      ++p_;
      return true;
    } else if (t.kind == TokenKind::Op && t.op == Op::LBrace) {
      // Text before the field has to reach scratch_ first, since the order there becomes the order
      // of the values.
      flush(t.start);
      Expr* f = field(is_t, raw);
      if (!f) return false;
      scratch_.push_back(f);
    } else {
      fail_here("f-string: expecting '}'");
      return false;
    }
  }
}

// Relies on comments_ being in source order, as the constructor fills it, for the binary search.
// For `{x # hi` followed by a line with `=}`, it joins "x " and the newline with "=".
std::string_view Parser::without_comments(std::uint32_t from, std::uint32_t to) {
  auto it = std::lower_bound(comments_.begin(), comments_.end(), from,
                             [](const Token& t, std::uint32_t v) { return t.start < v; });
  if (it == comments_.end() || it->start >= to) return src_.substr(from, to - from);
  std::string text;
  std::uint32_t at = from;
  for (; it != comments_.end() && it->start < to; ++it) {
    text.append(src_.substr(at, it->start - at));
    at = it->end;
  }
  text.append(src_.substr(at, to - at));
  // The joined text is local, so the returned view must point at an arena copy.
  return a_.copy(text);
}

// A replacement field: '{' expression ['='] ['!' NAME] [':' format_specifier] '}'.
Expr* Parser::field(bool is_t, bool raw) {
  // A field can contain itself, through its format spec or through a string in its expression, so
  // it counts towards kMaxRecursion.
  DepthGuard g(*this);
  if (!g.ok) return nullptr;
  std::uint32_t open = cur().start;
  ++p_;  // {
  if (is_op(Op::RBrace)) return fail_here("f-string: valid expression required before '}'");
  std::uint32_t expr_start = cur().start;
  Expr* value = is_kw("yield") ? yield_expr() : star_expressions();
  if (!value) return nullptr;
  // Taken before '=' is consumed: for `{x = }` the expression text is "x" while the debug text is
  // "x = ".
  std::uint32_t expr_end = prev_end();
  std::string_view debug;
  if (is_op(Op::Equal)) {
    ++p_;
    // The debug text runs from after '{' through '=' and the blanks after
    // it, without the comments in between.
    debug = without_comments(open + 1, cur().start);
  }
  int conversion = -1;
  if (is_op(Op::Exclamation)) {
    std::uint32_t bang_end = cur().end;
    ++p_;
    // Comparing offsets rejects blanks after the mark, as in `{x! r}`.
    if (cur().kind != TokenKind::Name || cur().start != bang_end) {
      return fail_here("f-string: conversion type must come right after the exclamanation mark");
    }
    std::string_view c = text(cur());
    if (c != "s" && c != "r" && c != "a") {
      return fail_here("f-string: invalid conversion character '" + std::string(c) + "': expected 's', 'r', or 'a'");
    }
    conversion = c[0];
    ++p_;
  }
  JoinedStr* spec = nullptr;
  if (is_op(Op::Colon)) {
    std::uint32_t spec_start = cur().end;
    ++p_;
    // Marks where the spec's own parts begin, above those the enclosing string has already pushed.
    std::size_t base = scratch_.size();
    std::string lit;
    std::uint32_t lit_start = spec_start;
    TokenKind middle = is_t ? TokenKind::TStringMiddle : TokenKind::FStringMiddle;
    auto flush_lit = [&](std::uint32_t end) {
      if (lit.empty()) return;
      Constant* c = node<Constant>(ExprKind::Constant, lit_start, end);
      c->value_kind = ConstKind::Str;
      c->text = a_.copy(lit);
      scratch_.push_back(c);
      lit.clear();
    };
    while (!is_op(Op::RBrace)) {
      const Token& t = cur();
      if (t.kind == middle) {
        if (lit.empty()) lit_start = t.start;
        SyntaxError e;
        if (!decode_string_body(text(t), t.start, StringDecodeOptions{raw, false, false}, lit, e)) {
          return fail(e.message, e.start, e.end);
        }
        ++p_;
      } else if (t.kind == TokenKind::Op && t.op == Op::LBrace) {
        flush_lit(t.start);
        // Nested fields recurse, so `{x:{w}.{p}}` gives a spec of field, Constant ".", field.
        Expr* f = field(is_t, raw);
        if (!f) return nullptr;
        scratch_.push_back(f);
      } else {
        return fail_here("f-string: expecting '}'");
      }
    }
    flush_lit(cur().start);
    spec = node<JoinedStr>(ExprKind::JoinedStr, spec_start, cur().start);
    spec->values = take(base);
    if (!done(spec)) return nullptr;
  }
  if (!is_op(Op::RBrace)) return fail_here("f-string: expecting '}'");
  ++p_;
  // `{x=}` defaults to 'r', but `{x=!s}` keeps 's' and `{x=:>5}` stays at -1. An empty spec, as in
  // `{x=:}`, is still a non-null node and also blocks the default.
  if (!debug.empty() && conversion == -1 && !spec) conversion = 'r';
  FormattedValue* fv =
      node<FormattedValue>(is_t ? ExprKind::Interpolation : ExprKind::FormattedValue, open, prev_end());
  fv->value = value;
  fv->conversion = conversion;
  fv->format_spec = spec;
  fv->expr_text = src_.substr(expr_start, expr_end - expr_start);
  fv->debug_text = debug;
  return done(fv);
}

}  // namespace velto::pyast
