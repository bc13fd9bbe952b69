/*
 * Parses statements by recursive descent, choosing the form from the first token.
 * parse_statement_list_item takes declarations and passes the rest to parse_statement, which
 * refuses declarations because it also reads single-statement bodies; what no keyword claims ends
 * in parse_labeled_or_expression. Nested parses communicate through shared fields: top_level_
 * admits import and export, ctx_ holds loop and switch depths and the enclosing labels, and no_in_
 * keeps `in` from being an operator in a for head. Lists are gathered on stack_ above a mark, and
 * an optional part that is absent becomes a null child, so the positions of the others stay fixed.
 */
#include "js/parser_impl.h"

namespace velto::js {

namespace {

bool is_use_strict(std::string_view source, const Node* lit) {
  // Looks at the raw source, not the decoded value: 12 is the ten characters plus two quotes.
  // `"use\x20strict"` decodes to the same text but spans 15 characters, so it does not count.
  return lit->end - lit->start == 12 && source.substr(lit->start + 1, 10) == "use strict";
}

}  // namespace

// Statement list of a program or function body, with its directive prologue.
void Parser::parse_directives_and_statements(bool function_body, bool* has_use_strict) {
  bool prologue = true;
  Tok end = function_body ? Tok::RBrace : Tok::Eof;
  // The closing brace of a function body is left for the caller, as are the statements on stack_,
  // since no mark is taken here.
  while (!at(end) && !at(Tok::Eof)) {
    if (prologue && at(Tok::String)) {
      Token str = tok_;
      Node* stmt = parse_statement_list_item();
      // The statement is a directive only if the string token is its whole expression; `"a" + b`
      // or `"a".length` ends the prologue instead.
      if (stmt->kind == Kind::ExpressionStatement && stmt->kids[0]->kind == Kind::StringLiteral &&
          stmt->kids[0]->start == str.start && stmt->kids[0]->end == str.end) {
        stmt->kind = Kind::Directive;
        // Set for a match anywhere in the prologue, so `"a"; "use strict"` counts. The flag is
        // never cleared here, so the caller has to initialise it.
        if (has_use_strict && is_use_strict(tree_.source, stmt->kids[0])) *has_use_strict = true;
      } else {
        prologue = false;
      }
      stack_.push_back(stmt);
      continue;
    }
    prologue = false;
    stack_.push_back(parse_statement_list_item());
  }
}

bool Parser::at_let_declaration() {
  if (!at_kw(Kw::Let)) return false;
  // Looks ahead without consuming: `let x`, `let [` and `let {` open a declaration, while `let =
  // 1` does not.
  Token n = peek();
  return n.type == Tok::Identifier || n.type == Tok::LBracket || n.type == Tok::LBrace;
}

Node* Parser::parse_statement_list_item() {
  if (failed_) return invalid();
  // A keyword spelled with an escape does not act as one, so it skips this switch.
  if (tok_.type == Tok::Identifier && !tok_.escaped) {
    switch (tok_.kw) {
      case Kw::Function: {
        bool saved = top_level_;
        // Cleared for the function's contents, so that an import or export declaration inside is
        // refused, and restored for the next item.
        top_level_ = false;
        Node* f = parse_function(true, false, tok_.start, false);
        top_level_ = saved;
        return f;
      }
      case Kw::Async: {
        Token n = peek();
        // Only `async function` on one line is a declaration. With a line break between them,
        // `async` is an ordinary name that starts an expression.
        if (n.type == Tok::Identifier && n.kw == Kw::Function && !n.escaped && !n.newline_before) {
          std::uint32_t start = tok_.start;
          next();
          bool saved = top_level_;
          top_level_ = false;
          Node* f = parse_function(true, true, start, false);
          top_level_ = saved;
          return f;
        }
        break;
      }
      case Kw::Class: {
        bool saved = top_level_;
        top_level_ = false;
        Node* c = parse_class(true, tok_.start, false);
        top_level_ = saved;
        return c;
      }
      case Kw::Let:
      case Kw::Const: {
        std::uint32_t start = tok_.start;
        VarKind kind = tok_.kw == Kw::Let ? VarKind::Let : VarKind::Const;
        next();
        Node* d = parse_variable_declaration(kind, false, start);
        semicolon();
        // Finished again because the first finish ran inside the call, before the semicolon was
        // read.
        return finish(d);
      }
      case Kw::Import:
        if (top_level_) {
          Token n = peek();
          // `import(...)` and `import.meta` are expressions and go on to parse_statement.
          if (n.type != Tok::LParen && n.type != Tok::Dot) return parse_import_declaration();
        }
        break;
      case Kw::Export:
        if (top_level_) return parse_export_declaration();
        error_here("export is only allowed at the top level of a module");
        return invalid();
      default: break;
    }
  }
  return parse_statement();
}

Node* Parser::parse_statement() {
  DepthGuard guard(*this);
  if (failed_) return invalid();
  int direct_labels = pending_labels_;
  // Taken and cleared at once, because the labels belong to this statement alone. Otherwise the
  // loop in `a: { while (x) y; }` would wrongly make `a` a loop label.
  pending_labels_ = 0;
  bool saved_top = top_level_;
  top_level_ = false;
  Node* result = nullptr;
  // For `a: b: for (;;) c;` direct_labels is 2, so the last two entries are marked and `continue
  // a` becomes valid. This has to happen before the body is parsed, since parse_break_continue
  // reads the mark.
  auto mark_loop_labels = [&] {
    for (int i = 0; i < direct_labels; ++i) ctx_.labels[ctx_.labels.size() - 1 - i].loop = true;
  };
  std::uint32_t start = tok_.start;
  if (at(Tok::LBrace)) {
    result = parse_block();
  } else if (at(Tok::Semicolon)) {
    next();
    result = finish(make(Kind::EmptyStatement, start));
  } else if (tok_.type == Tok::Identifier && !tok_.escaped) {
    switch (tok_.kw) {
      case Kw::Var: {
        next();
        Node* d = parse_variable_declaration(VarKind::Var, false, start);
        semicolon();
        result = finish(d);
        break;
      }
      case Kw::If: result = parse_if(); break;
      case Kw::For:
        mark_loop_labels();
        result = parse_for();
        break;
      case Kw::While:
        mark_loop_labels();
        result = parse_while();
        break;
      case Kw::Do:
        mark_loop_labels();
        result = parse_do_while();
        break;
      case Kw::Continue: result = parse_break_continue(false); break;
      case Kw::Break: result = parse_break_continue(true); break;
      case Kw::Return: result = parse_return(); break;
      case Kw::With: error_here("with is not allowed in strict mode"); return invalid();
      case Kw::Switch: result = parse_switch(); break;
      case Kw::Throw: result = parse_throw(); break;
      case Kw::Try: result = parse_try(); break;
      case Kw::Debugger:
        next();
        semicolon();
        result = finish(make(Kind::DebuggerStatement, start));
        break;
      // The list parser handles these itself, so here they stand where a single statement is
      // needed, as in `if (a) class B {}`.
      case Kw::Function:
      case Kw::Class:
      case Kw::Let:
      case Kw::Const:
      case Kw::Export: error_here("declaration not allowed in statement position"); return invalid();
      case Kw::Import: {
        Token n = peek();
        if (n.type != Tok::LParen && n.type != Tok::Dot) {
          error_here("import is only allowed at the top level of a module");
          return invalid();
        }
        break;
      }
      case Kw::Async: {
        Token n = peek();
        if (n.type == Tok::Identifier && n.kw == Kw::Function && !n.escaped && !n.newline_before) {
          error_here("declaration not allowed in statement position");
          return invalid();
        }
        break;
      }
      default: break;
    }
  }
  // A null result means that no keyword claimed the token. The label count is passed on so that
  // `a: b: x` can add up its labels.
  if (!result) result = parse_labeled_or_expression(direct_labels);
  top_level_ = saved_top;
  return result;
}

Node* Parser::parse_block() {
  Node* n = make(Kind::BlockStatement, tok_.start);
  expect(Tok::LBrace);
  std::size_t mark = stack_.size();
  while (!at(Tok::RBrace) && !at(Tok::Eof)) stack_.push_back(parse_statement_list_item());
  expect(Tok::RBrace);
  set_kids(n, mark);
  return finish(n);
}

Node* Parser::parse_variable_declaration(VarKind kind, bool in_for, std::uint32_t start) {
  Node* decl = make(Kind::VariableDeclaration, start);
  // The op field holds the VarKind here, not a real token, so readers must cast it back.
  decl->op = static_cast<Tok>(kind);
  std::size_t mark = stack_.size();
  do {
    Node* d = make(Kind::VariableDeclarator, tok_.start);
    Node* id = parse_binding_target();
    if (kind != VarKind::Var && id->kind == Kind::BindingIdentifier && id->str == "let")
      error("let cannot be a lexically bound name", id->start);
    Node* init = nullptr;
    // A for head may omit initializers that are otherwise required, because `of` or `in` can still
    // follow. parse_for makes up for the check once it knows the loop form.
    if (eat(Tok::Assign)) {
      init = parse_assignment();
    } else if (!in_for) {
      if (kind == VarKind::Const) error("missing initializer in const declaration", tok_.start);
      else if (id->kind != Kind::BindingIdentifier)
        error("missing initializer in destructuring declaration", tok_.start);
    }
    set_kids(d, {id, init});
    stack_.push_back(finish(d));
  } while (eat(Tok::Comma));
  set_kids(decl, mark);
  return finish(decl);
}

// `( Expression )` as in if, while, do-while and switch heads.
Node* Parser::parse_paren_expression() {
  expect(Tok::LParen);
  Node* e = parse_expression();
  expect(Tok::RParen);
  return e;
}

Node* Parser::parse_if() {
  Node* n = make(Kind::IfStatement, tok_.start);
  next();
  Node* test = parse_paren_expression();
  Node* then = parse_statement();
  Node* other = nullptr;
  // The inner call sees `else` first, so in `if (a) if (b) c; else d` it belongs to the second
  // `if`.
  if (eat_kw(Kw::Else)) other = parse_statement();
  set_kids(n, {test, then, other});
  return finish(n);
}

Node* Parser::parse_loop_body() {
  // Separate counters, because `continue` needs a loop while `break` also accepts a switch, which
  // raises only the second one.
  ++ctx_.loop_depth;
  ++ctx_.breakable_depth;
  Node* body = parse_statement();
  --ctx_.loop_depth;
  --ctx_.breakable_depth;
  return body;
}

Node* Parser::parse_for() {
  std::uint32_t start = tok_.start;
  next();
  bool is_await = false;
  if (at_kw(Kw::Await)) {
    if (!ctx_.await_allowed || ctx_.in_parameters) {
      error_here("for await is only valid in async functions and modules");
      return invalid();
    }
    is_await = true;
    next();
  }
  expect(Tok::LParen);
  Node* init = nullptr;
  bool saved_no_in = no_in_;
  if (at(Tok::Semicolon)) {
    // no initializer
  } else if (at_kw(Kw::Var) || at_kw(Kw::Const) || at_let_declaration()) {
    std::uint32_t dstart = tok_.start;
    VarKind kind = at_kw(Kw::Var) ? VarKind::Var : at_kw(Kw::Let) ? VarKind::Let : VarKind::Const;
    next();
    // Keeps `for (var k in o)` from reading `k in o` as an expression; the `in` is left for the
    // test below.
    no_in_ = true;
    init = finish(parse_variable_declaration(kind, true, dstart));
    no_in_ = saved_no_in;
    bool is_of = at_kw(Kw::Of);
    if (is_of || at_kw(Kw::In)) {
      // kids[1] of a declarator is its initializer, null when there is none.
      if (init->count != 1) error("only one binding is allowed in a for-in/of head", init->start);
      else if (init->kids[0]->kids[1]) error("for-in/of bindings cannot have an initializer", init->start);
      if (is_await && !is_of) unexpected();
      next();
      // `of` takes a single assignment expression, so `for (a of b, c)` fails at the comma, while
      // `in` accepts a comma expression.
      Node* right = is_of ? parse_assignment() : parse_expression();
      expect(Tok::RParen);
      Node* body = parse_loop_body();
      Node* n = make(is_of ? Kind::ForOfStatement : Kind::ForInStatement, start);
      if (is_await) n->flags |= kAwait;
      set_kids(n, {init, right, body});
      return finish(n);
    }
    // This is now known to be a three-part head: `for (let a;;)` passes, but `for (const a;;)` and
    // `for (let [a];;)` lack a value.
    for (std::uint32_t i = 0; i < init->count; ++i) {
      Node* d = init->kids[i];
      if (!d->kids[1] && (kind == VarKind::Const || d->kids[0]->kind != Kind::BindingIdentifier))
        error("missing initializer in declaration", d->end);
    }
  } else {
    // Noted before parsing, since the first token is gone by the time `of` shows up.
    bool starts_with_async = at_kw(Kw::Async);
    bool starts_with_let = at_kw(Kw::Let);
    std::uint32_t expr_start = tok_.start;
    no_in_ = true;
    // Entries above this mark are positions of shorthand initializers such as `{a = 1}`, which are
    // valid only if the literal turns into a pattern. The for-in/of branch drops them after the
    // conversion; otherwise the first one is reported.
    std::size_t cover_mark = cover_inits_.size();
    init = parse_assignment(true);
    no_in_ = saved_no_in;
    bool is_of = at_kw(Kw::Of);
    if (is_of || at_kw(Kw::In)) {
      if (is_of && starts_with_let) error("for-of left side cannot start with let", expr_start);
      // Checking the node kind refuses `for (async of x)` but still allows `for (async.y of x)`.
      if (is_of && !is_await && starts_with_async && init->kind == Kind::IdentifierReference)
        error("for-of left side cannot be async", expr_start);
      if (is_await && !is_of) unexpected();
      // nested is false, so `for (a = 1 of b)` is refused instead of being taken as a default.
      init = to_assignment_target(init, false, false);
      cover_inits_.resize(cover_mark);
      next();
      Node* right = is_of ? parse_assignment() : parse_expression();
      expect(Tok::RParen);
      Node* body = parse_loop_body();
      Node* n = make(is_of ? Kind::ForOfStatement : Kind::ForInStatement, start);
      if (is_await) n->flags |= kAwait;
      set_kids(n, {init, right, body});
      return finish(n);
    }
    if (cover_inits_.size() > cover_mark) error("invalid shorthand property initializer", cover_inits_[cover_mark]);
    // Only one assignment expression was read above, because a for-in/of target cannot be a comma
    // list. The rest of `for (a = 1, b = 2;;)` is collected now, with `in` still barred.
    if (at(Tok::Comma)) {
      Node* seq = make(Kind::SequenceExpression, init->start);
      std::size_t mark = stack_.size();
      stack_.push_back(init);
      no_in_ = true;
      while (eat(Tok::Comma)) stack_.push_back(parse_assignment());
      no_in_ = saved_no_in;
      set_kids(seq, mark);
      init = finish(seq);
    }
  }
  // Both for-in/of paths have returned by now, so an `await` left over here has no `of` to go
  // with.
  if (is_await) unexpected();
  expect(Tok::Semicolon);
  Node* test = at(Tok::Semicolon) ? nullptr : parse_expression();
  expect(Tok::Semicolon);
  Node* update = at(Tok::RParen) ? nullptr : parse_expression();
  expect(Tok::RParen);
  Node* body = parse_loop_body();
  Node* n = make(Kind::ForStatement, start);
  set_kids(n, {init, test, update, body});
  return finish(n);
}

Node* Parser::parse_while() {
  Node* n = make(Kind::WhileStatement, tok_.start);
  next();
  Node* test = parse_paren_expression();
  Node* body = parse_loop_body();
  set_kids(n, {test, body});
  return finish(n);
}

Node* Parser::parse_do_while() {
  Node* n = make(Kind::DoWhileStatement, tok_.start);
  next();
  Node* body = parse_loop_body();
  expect_kw(Kw::While);
  Node* test = parse_paren_expression();
  eat(Tok::Semicolon);  // always optional after do-while
  set_kids(n, {body, test});
  return finish(n);
}

Node* Parser::parse_break_continue(bool is_break) {
  Node* n = make(is_break ? Kind::BreakStatement : Kind::ContinueStatement, tok_.start);
  next();
  Node* label = nullptr;
  // A label must be on the same line. In `break`, line break, `x`, the `x` starts the next
  // statement and the break counts as unlabelled.
  if (at_identifier() && !tok_.newline_before) {
    if (is_reserved_in_module(tok_.kw)) {
      error_here("reserved word used as label");
      return invalid();
    }
    label = parse_identifier_name(Kind::LabelIdentifier);
    const Label* found = nullptr;
    for (auto it = ctx_.labels.rbegin(); it != ctx_.labels.rend(); ++it)
      if (it->name == label->str) {
        found = &*it;
        break;
      }
    if (!found) error("undefined label", label->start);
    else if (!is_break && !found->loop) error("continue must target an iteration statement", label->start);
  } else if (is_break ? ctx_.breakable_depth == 0 : ctx_.loop_depth == 0) {
    error(is_break ? "break outside loop or switch" : "continue outside loop", n->start);
  }
  semicolon();
  set_kids(n, {label});
  return finish(n);
}

Node* Parser::parse_return() {
  Node* n = make(Kind::ReturnStatement, tok_.start);
  if (!ctx_.in_function) error_here("return outside function");
  next();
  Node* arg = nullptr;
  // The argument is optional, and a line break after `return` ends the statement, so a value on
  // the next line is not returned.
  if (!at(Tok::Semicolon) && !can_insert_semicolon()) arg = parse_expression();
  semicolon();
  set_kids(n, {arg});
  return finish(n);
}

Node* Parser::parse_switch() {
  Node* n = make(Kind::SwitchStatement, tok_.start);
  next();
  Node* disc = parse_paren_expression();
  expect(Tok::LBrace);
  std::size_t mark = stack_.size();
  // The discriminant goes first, so the cases start at kids[1].
  stack_.push_back(disc);
  bool has_default = false;
  ++ctx_.breakable_depth;
  while (!at(Tok::RBrace) && !at(Tok::Eof)) {
    Node* c = make(Kind::SwitchCase, tok_.start);
    Node* test = nullptr;
    if (eat_kw(Kw::Case)) {
      test = parse_expression();
    } else if (at_kw(Kw::Default)) {
      if (has_default) error_here("more than one default clause in switch");
      has_default = true;
      next();
    } else {
      unexpected();
      break;
    }
    expect(Tok::Colon);
    std::size_t cmark = stack_.size();
    // Pushed even when null for `default`, so kids[0] is the test and the statements follow: `case
    // 1: a; b;` gives {1, a, b}.
    stack_.push_back(test);
    while (!at(Tok::RBrace) && !at(Tok::Eof) && !at_kw(Kw::Case) && !at_kw(Kw::Default))
      stack_.push_back(parse_statement_list_item());
    set_kids(c, cmark);
    stack_.push_back(finish(c));
  }
  --ctx_.breakable_depth;
  expect(Tok::RBrace);
  set_kids(n, mark);
  return finish(n);
}

Node* Parser::parse_throw() {
  Node* n = make(Kind::ThrowStatement, tok_.start);
  next();
  if (tok_.newline_before) error_here("line break after throw");
  Node* arg = parse_expression();
  semicolon();
  set_kids(n, {arg});
  return finish(n);
}

Node* Parser::parse_try() {
  Node* n = make(Kind::TryStatement, tok_.start);
  next();
  Node* block = parse_block();
  Node* handler = nullptr;
  Node* finalizer = nullptr;
  if (at_kw(Kw::Catch)) {
    handler = make(Kind::CatchClause, tok_.start);
    next();
    Node* param = nullptr;
    // The parameter is optional: `catch {}` leaves kids[0] of the clause null.
    if (eat(Tok::LParen)) {
      param = parse_binding_target();
      expect(Tok::RParen);
    }
    Node* body = parse_block();
    set_kids(handler, {param, body});
    finish(handler);
  }
  if (eat_kw(Kw::Finally)) finalizer = parse_block();
  if (!handler && !finalizer) error_here("missing catch or finally after try");
  set_kids(n, {block, handler, finalizer});
  return finish(n);
}

Node* Parser::parse_labeled_or_expression(int direct_labels) {
  std::uint32_t start = tok_.start;
  if (at_identifier()) {
    Token n = peek();
    if (n.type == Tok::Colon) {
      if (is_reserved_in_module(tok_.kw)) {
        error_here("reserved word used as label");
        return invalid();
      }
      Node* label = parse_identifier_name(Kind::LabelIdentifier);
      // ctx_.labels holds only enclosing labels, so `a: a: x` is refused while `a: x; a: y` is
      // fine.
      for (const Label& l : ctx_.labels)
        if (l.name == label->str) error("duplicate label", label->start);
      expect(Tok::Colon);
      // Starts as a non-loop label; parse_statement marks it if the body proves to be a loop.
      ctx_.labels.push_back({label->str, false});
      // Labels stacked right in front of this one also label the body.
      pending_labels_ = direct_labels + 1;
      if (at_kw(Kw::Function)) error_here("labelled function declarations are not allowed");
      Node* body = parse_statement();
      // Needed when parsing has already failed, since parse_statement then returns before it takes
      // the count.
      pending_labels_ = 0;
      ctx_.labels.pop_back();
      Node* stmt = make(Kind::LabeledStatement, start);
      set_kids(stmt, {label, body});
      return finish(stmt);
    }
  }
  Node* stmt = make(Kind::ExpressionStatement, start);
  Node* expr = parse_expression();
  semicolon();
  set_kids(stmt, {expr});
  return finish(stmt);
}

}  // namespace velto::js
