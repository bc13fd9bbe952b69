/*
 * Runs a whole parse and supplies the groundwork the grammar methods stand on: token stepping,
 * error state, node building and identifier checks. parse_module rejects unusable input, then
 * Parser::run reads the first token and drives the statements down to the end of input. tok_ is
 * the current token, and nested productions share stack_ by remembering a mark and letting
 * set_kids cut back to it. The first error sticks in failed_ and turns the rest of the input into
 * end of input, so callers can carry on without checking each step.
 */
#include "js/parser.h"

#include "js/parser_impl.h"
#include "js/unicode.h"

namespace velto::js {

// Failure still yields a tree, with failed and error set and program null. The tree holds a view
// of the text, not a copy, so the caller's buffer must outlive it.
std::unique_ptr<Tree> parse_module(std::string_view source) {
  auto tree = std::make_unique<Tree>();
  tree->source = source;
  if (source.size() >= 0xFFFFFF00u) {
    tree->failed = true;
    tree->error = {"source too large", 0};
    return tree;
  }
  if (!is_valid_utf8(source)) {
    tree->failed = true;
    tree->error = {"source is not valid UTF-8", 0};
    return tree;
  }
  Parser parser(*tree);
  parser.run();
  return tree;
}

Parser::Parser(Tree& tree) : tree_(tree), lex_(tree.source, tree.arena) {}

void Parser::run() {
  ctx_.await_allowed = true;  // top-level await
  next();
  Node* program = make(Kind::Program, 0);
  std::size_t mark = stack_.size();
  top_level_ = true;
  parse_directives_and_statements(false, nullptr);
  if (!at(Tok::Eof)) unexpected();
  set_kids(program, mark);
  program->end = static_cast<std::uint32_t>(tree_.source.size());
  if (!failed_ && !classes_.empty()) error("unbalanced class scopes", 0);
  if (lex_.failed() && !failed_) error(lex_.error().c_str(), lex_.error_pos());
  if (failed_) {
    // A partial tree can point at invalid_node_, which dies with the parser, so it is not handed
    // out.
    tree_.failed = true;
    tree_.program = nullptr;
  } else {
    tree_.program = program;
  }
}

void Parser::next() {
  prev_end_ = tok_.end;
  tok_ = lex_.next();
  if (lex_.failed() && !failed_) error(lex_.error().c_str(), lex_.error_pos());
}

// Scans one token ahead and rewinds the lexer, leaving tok_ as it was. If the scan fails, the
// error has already replaced tok_ with end of input.
Token Parser::peek() {
  if (failed_) return Token{};
  std::uint32_t save = lex_.position();
  Token t = lex_.next();
  if (lex_.failed()) {
    error(lex_.error().c_str(), lex_.error_pos());
    return Token{};
  }
  lex_.reset_to(save);
  return t;
}

bool Parser::eat(Tok t) {
  if (tok_.type != t) return false;
  next();
  return true;
}

bool Parser::eat_kw(Kw k) {
  if (!at_kw(k)) return false;
  next();
  return true;
}

void Parser::expect(Tok t) {
  if (!eat(t)) unexpected();
}

void Parser::expect_kw(Kw k) {
  if (!eat_kw(k)) unexpected();
}

bool Parser::can_insert_semicolon() const { return at(Tok::Eof) || at(Tok::RBrace) || tok_.newline_before; }

void Parser::semicolon() {
  if (eat(Tok::Semicolon)) return;
  if (!can_insert_semicolon()) unexpected();
}

void Parser::error(const char* message, std::uint32_t position) {
  if (failed_) return;
  failed_ = true;
  if (lex_.failed()) {
    tree_.error = {lex_.error(), lex_.error_pos()};
  } else {
    tree_.error = {message, position};
  }
  // From here on the parser sees only the end of input.
  tok_ = Token{};
  tok_.start = tok_.end = static_cast<std::uint32_t>(tree_.source.size());
  lex_.reset_to(tok_.start);
}

void Parser::unexpected() {
  if (at(Tok::Eof)) error("unexpected end of input", tok_.start);
  else error("unexpected token", tok_.start);
}

Node* Parser::make(Kind k, std::uint32_t start) {
  Node* n = tree_.arena.make<Node>();
  n->kind = k;
  n->start = start;
  n->end = start;
  return n;
}

// Copies the stack entries above mark into the arena, in source order, and drops them. Entries
// below mark belong to enclosing productions still being read.
void Parser::set_kids(Node* n, std::size_t mark) {
  std::size_t count = stack_.size() - mark;
  n->count = static_cast<std::uint32_t>(count);
  n->kids = tree_.arena.copy_array(stack_.data() + mark, count);
  stack_.resize(mark);
  update_height(n);
}

void Parser::set_kids(Node* n, std::initializer_list<Node*> kids) {
  n->count = static_cast<std::uint32_t>(kids.size());
  n->kids = tree_.arena.copy_array(kids.begin(), kids.size());
  update_height(n);
}

void Parser::update_height(Node* n) {
  int h = 0;
  for (std::uint32_t i = 0; i < n->count; ++i)
    if (n->kids[i] && n->kids[i]->height > h) h = n->kids[i]->height;
  // Loops build left-leaning chains without recursing, so a recursion limit would not stop them;
  // this does, as they grow. Restarting from 0 keeps the stored height within 16 bits.
  if (h + 1 > kMaxTreeHeight) {
    error("expression nested too deeply", n->start);
    h = 0;
  }
  n->height = static_cast<std::uint16_t>(h + 1);
}

Node* Parser::invalid() {
  invalid_node_ = Node{};
  return &invalid_node_;
}

bool Parser::at_identifier() const { return tok_.type == Tok::Identifier; }

// Reserved words never name anything in module code; eval and arguments
// cannot be bound or assigned.
void Parser::check_identifier(const Token& t, bool binding) {
  if (is_reserved_in_module(t.kw)) {
    error("reserved word used as identifier", t.start);
    return;
  }
  if (binding && (t.kw == Kw::Eval || t.kw == Kw::Arguments)) {
    error("eval or arguments cannot be bound in strict mode", t.start);
    return;
  }
  if (t.kw == Kw::Arguments && ctx_.arguments_banned) error("arguments is not allowed here", t.start);
}

Node* Parser::parse_identifier_reference() {
  if (!at_identifier()) {
    unexpected();
    return invalid();
  }
  check_identifier(tok_, false);
  Node* n = make(Kind::IdentifierReference, tok_.start);
  n->str = tok_.value;
  next();
  return finish(n);
}

Node* Parser::parse_binding_identifier() {
  if (!at_identifier()) {
    unexpected();
    return invalid();
  }
  check_identifier(tok_, true);
  Node* n = make(Kind::BindingIdentifier, tok_.start);
  n->str = tok_.value;
  next();
  return finish(n);
}

// Takes reserved words too, since property names such as a.class are legal; that is why
// check_identifier is not called.
Node* Parser::parse_identifier_name(Kind kind) {
  if (!at_identifier()) {
    unexpected();
    return invalid();
  }
  Node* n = make(kind, tok_.start);
  n->str = tok_.value;
  next();
  return finish(n);
}

}  // namespace velto::js
