#pragma once
// Internal: the recursive-descent parser of Python expressions, shared by
// parser.cpp (entry points and module statements), parser_expressions.cpp
// (operators, primaries, displays, comprehensions, targets and lambdas) and
// parser_strings.cpp (string literals, f-strings and t-strings). Token and
// node helpers are inline here.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "pyast/nfkc.h"
#include "pyast/parser.h"
#include "pyast/tokenizer.h"
#include "text/checked_cast.h"

namespace velto::pyast {

// Nesting of recursive grammar rules (unary chains, lambdas, conditionals)
// allowed before the parser refuses the text.
inline constexpr int kMaxRecursion = 1000;

// The parser's working vectors. Sets are kept in a shared pool and reused
// from parse to parse, so a parse allocates little beyond its arena.
struct ParserBuffers {
  std::vector<Token> toks;
  std::vector<bool> keyword;
  std::vector<Expr*> scratch;
  std::vector<Keyword*> kw_scratch;
  std::vector<Comprehension*> comp_scratch;
  std::vector<CmpOpKind> op_scratch;

  void clear() {
    toks.clear();
    keyword.clear();
    scratch.clear();
    kw_scratch.clear();
    comp_scratch.clear();
    op_scratch.clear();
  }
  bool oversized() const { return toks.capacity() > (1u << 16); }
};

class Parser {
 public:
  Parser(std::string_view src, std::vector<Token>& all, Arena& arena, ParserBuffers& buffers)
      : src_(src),
        a_(arena),
        toks_(buffers.toks),
        keyword_(buffers.keyword),
        scratch_(buffers.scratch),
        kw_scratch_(buffers.kw_scratch),
        comp_scratch_(buffers.comp_scratch),
        op_scratch_(buffers.op_scratch) {
    buffers.clear();
    toks_.reserve(all.size());
    keyword_.reserve(all.size());
    for (const Token& t : all) {
      if (t.kind == TokenKind::Comment) comments_.push_back(t);
      if (t.kind != TokenKind::Comment && t.kind != TokenKind::NL) {
        toks_.push_back(t);
        keyword_.push_back(t.kind == TokenKind::Name && is_python_keyword(t.text(src_)));
      }
    }
  }

  bool failed() const { return failed_; }
  const SyntaxError& error() const { return err_; }

  Expr* parse_eval();

  bool parse_module(std::vector<Expr*>& out);

 private:
  std::string_view src_;
  Arena& a_;
  std::vector<Token>& toks_;    // the significant tokens
  std::vector<bool>& keyword_;  // per token of toks_: a name token that is a keyword
  std::vector<Token> comments_;
  std::size_t p_ = 0;
  bool failed_ = false;
  SyntaxError err_;
  int depth_ = 0;
  std::vector<Expr*>& scratch_;
  std::vector<Keyword*>& kw_scratch_;
  std::vector<Comprehension*>& comp_scratch_;
  std::vector<CmpOpKind>& op_scratch_;

  // ---- token helpers ----
  const Token& cur() const { return toks_[std::min(p_, toks_.size() - 1)]; }
  const Token& peek(std::size_t k) const { return toks_[std::min(p_ + k, toks_.size() - 1)]; }
  std::string_view text(const Token& t) const { return t.text(src_); }
  // An identifier as Python reports it: in NFKC form (the range stays that
  // of the text as written).
  std::string_view identifier(const Token& t) {
    std::string_view w = text(t);
    for (unsigned char c : w) {
      if (c < 0x80) continue;
      std::string_view n = a_.copy(nfkc(w));
      // Such a name could not be written back as an identifier.
      if (is_python_keyword(n)) fail("identifier normalizes to the keyword '" + std::string(n) + "'", t.start, t.end);
      return n;
    }
    return w;
  }
  bool is_op(Op op) const { return cur().kind == TokenKind::Op && cur().op == op; }
  bool is_op_at(std::size_t k, Op op) const { return peek(k).kind == TokenKind::Op && peek(k).op == op; }
  // Keyword tests compare text only for the few names that are keywords.
  bool keyword_at(std::size_t k) const { return keyword_[std::min(p_ + k, toks_.size() - 1)]; }
  bool is_kw(std::string_view w) const { return keyword_at(0) && text(cur()) == w; }
  bool is_kw_at(std::size_t k, std::string_view w) const { return keyword_at(k) && text(peek(k)) == w; }
  std::uint32_t s_end() const { return checked_cast<std::uint32_t>(src_.size()); }
  std::uint32_t prev_end() const { return p_ == 0 ? 0 : toks_[p_ - 1].end; }

  std::nullptr_t fail(std::string msg, std::uint32_t a, std::uint32_t b) {
    if (!failed_) {
      failed_ = true;
      err_ = SyntaxError{std::move(msg), a, b};
    }
    return nullptr;
  }
  std::nullptr_t fail_here(std::string msg) { return fail(std::move(msg), cur().start, cur().end); }
  std::nullptr_t fail_at(const Expr* e, std::string msg) { return fail(std::move(msg), e->start, e->end); }

  bool expect(Op op, const char* msg) {
    if (!is_op(op)) {
      fail_here(msg);
      return false;
    }
    ++p_;
    return true;
  }

  struct DepthGuard {
    Parser& p;
    bool ok;
    explicit DepthGuard(Parser& parser) : p(parser), ok(++parser.depth_ <= kMaxRecursion) {
      if (!ok) p.fail_here("too many nested expressions (more than 1000 levels)");
    }
    ~DepthGuard() { --p.depth_; }
  };

  // ---- node helpers ----
  template <class T>
  T* node(ExprKind k, std::uint32_t start, std::uint32_t end) {
    T* n = a_.make<T>();
    n->kind = k;
    n->start = start;
    n->end = end;
    n->height = 1;
    return n;
  }

  // Sets the node's height from its children; refuses trees that grow too deep.
  template <class T>
  T* done(T* n) {
    std::uint32_t h = 0;
    for_each_child(n, [&](Expr*& c) { h = std::max(h, c->height); });
    n->height = h + 1;
    if (n->height > kMaxTreeHeight) {
      fail("expression nested too deeply (more than 1000 levels)", n->start, n->end);
      return nullptr;
    }
    return n;
  }

  ExprList take(std::size_t base) {
    ExprList l;
    l.size = checked_cast<std::uint32_t>(scratch_.size() - base);
    l.data = a_.array<Expr*>(l.size);
    std::copy(scratch_.begin() + base, scratch_.end(), l.data);
    scratch_.resize(base);
    return l;
  }
  template <class T>
  List<T> take_from(std::vector<T*>& v, std::size_t base) {
    List<T> l;
    l.size = checked_cast<std::uint32_t>(v.size() - base);
    l.data = a_.array<T*>(l.size);
    std::copy(v.begin() + base, v.end(), l.data);
    v.resize(base);
    return l;
  }

  Sequence* sequence(ExprKind k, std::uint32_t s, std::uint32_t e, std::size_t base, bool paren) {
    Sequence* n = node<Sequence>(k, s, e);
    n->elts = take(base);
    n->parenthesized = paren;
    return done(n);
  }

  // ---- grammar ----
  Expr* expressions();
  Expr* star_expressions();
  Expr* star_expression();
  Expr* star_named_expression();
  bool starts_expression() const;
  Expr* named_expression();
  Expr* expression();
  Expr* bool_chain(bool is_or);
  Expr* disjunction() { return bool_chain(true); }
  Expr* inversion();
  bool compare_op(CmpOpKind& op, int& len);
  Expr* comparison();
  static int binop_level(const Token& t, BinOpKind& k);
  Expr* bitwise_or() { return binary(1); }
  Expr* binary(int min_level);
  Expr* factor();
  Expr* power();
  Expr* await_primary();
  Expr* primary();
  Expr* subscript(Expr* value, std::uint32_t start);
  Expr* slices();
  Expr* slice_item();
  Expr* call(Expr* func, std::uint32_t start);
  Expr* atom();
  Expr* paren_atom();
  bool element_list(Op close);
  Expr* list_atom();
  // After the first element of a list or set display: a comprehension, or
  // the other elements up to `close`.
  Expr* display_rest(Expr* first, std::uint32_t open, std::size_t base, Op close, const char* expected,
                     ExprKind display, ExprKind comprehension_kind);
  Expr* brace_atom();
  Expr* dict_rest(std::uint32_t open, Expr* key);
  Expr* comprehension(ExprKind kind, Expr* elt, Expr* value, std::uint32_t start);
  Expr* target_list();
  Expr* star_target();
  bool check_target(Expr* e);
  static const char* describe(const Expr* e);
  Expr* yield_expr();
  Expr* lambdef();
  bool lambda_params(Arguments& out);

  // ---- strings ----
  Expr* strings();
  template <class Flush>
  bool fstring(bool is_t, std::string& pending, std::uint32_t& pending_start, Flush& flush);
  std::string_view without_comments(std::uint32_t from, std::uint32_t to);
  Expr* field(bool is_t, bool raw);
};

}  // namespace velto::pyast
