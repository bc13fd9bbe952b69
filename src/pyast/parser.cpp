// Entry points of the Python expression parser: one expression (eval mode)
// or a module made of expression statements.
#include "pyast/parser.h"

#include "platform/object_pool.h"
#include "pyast/parser_impl.h"
#include "text/utf8.h"

namespace velto::pyast {

Expr* Parser::parse_eval() {
  Expr* e = expressions();
  if (!e) return nullptr;
  while (cur().kind == TokenKind::Newline) ++p_;
  if (cur().kind == TokenKind::Indent) return fail_here("unexpected indent");
  if (cur().kind != TokenKind::EndMarker) return fail_here("invalid syntax");
  return e;
}

bool Parser::parse_module(std::vector<Expr*>& out) {
  while (cur().kind != TokenKind::EndMarker) {
    if (cur().kind == TokenKind::Newline) {
      ++p_;
      continue;
    }
    // A last line of blanks indents and dedents at once: nothing there.
    if (cur().kind == TokenKind::Indent && peek(1).kind == TokenKind::Dedent && peek(1).start == s_end()) {
      p_ += 2;
      continue;
    }
    if (cur().kind == TokenKind::Indent) return fail_here("unexpected indent"), false;
    while (true) {
      Expr* e = is_kw("yield") ? yield_expr() : star_expressions();
      if (!e) return false;
      out.push_back(e);
      if (!is_op(Op::Semi)) break;
      ++p_;
      if (cur().kind == TokenKind::Newline) break;
    }
    if (cur().kind != TokenKind::Newline) return fail_here("invalid syntax"), false;
    ++p_;
  }
  return true;
}

namespace {

ParseOutcome run(std::string_view source, bool module, std::size_t enclosing_brackets) {
  ParseOutcome out;
  // A tree takes about ten bytes of arena per byte of source, rarely twenty.
  out.parsed.arena->expect(source.size() * 16 + 128);
  out.parsed.source = out.parsed.arena->copy(source);
  if (source.empty()) out.parsed.source = std::string_view("", 0);
  TokenizeResult tr = tokenize(out.parsed.source, enclosing_brackets);
  out.parsed.tokens = std::move(tr.tokens);
  if (!tr.ok) {
    out.error = std::move(tr.error);
    return out;
  }
  auto lease = platform::shared_pool<ParserBuffers>().take();
  ParserBuffers& buffers = *lease;
  {
    Parser p(out.parsed.source, out.parsed.tokens, *out.parsed.arena, buffers);
    if (module) {
      out.ok = p.parse_module(out.parsed.statements) && !p.failed();
    } else {
      out.parsed.body = p.parse_eval();
      out.ok = out.parsed.body != nullptr && !p.failed();
    }
    if (!out.ok) out.error = p.error();
  }
  if (buffers.oversized()) buffers = ParserBuffers();
  return out;
}

// An error range never splits a character: the named text is quoted back to
// the caller, and a split character would be broken text.
void snap_to_characters(std::string_view s, SyntaxError& e) {
  e.end = std::max(e.start, std::min<std::uint32_t>(e.end, static_cast<std::uint32_t>(s.size())));
  e.start = std::min(e.start, e.end);
  while (e.start > 0 && e.start < s.size() && utf8::is_continuation(s[e.start])) --e.start;
  while (e.end < s.size() && e.end > e.start && utf8::is_continuation(s[e.end])) ++e.end;
}

}  // namespace

ParseOutcome parse_expression(std::string_view source, std::size_t enclosing_brackets) {
  ParseOutcome out = run(source, false, enclosing_brackets);
  if (!out.ok) snap_to_characters(out.parsed.source, out.error);
  return out;
}

ParseOutcome parse_module(std::string_view source) {
  ParseOutcome out = run(source, true, 0);
  if (!out.ok) snap_to_characters(out.parsed.source, out.error);
  return out;
}

}  // namespace velto::pyast
