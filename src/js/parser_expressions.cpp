/*
 * Parses expressions by recursive descent, from comma sequences through assignment, conditional,
 * binary and unary levels to calls and primaries, with precedence climbing for the binary
 * operators. Arrow functions are found without reading their parameters twice: the list comes back
 * as a FormalParameters node, which the levels between pass up until parse_assignment sees the
 * arrow and reads the body. Object and array literals are read as expressions first and become
 * patterns if = follows; cover_inits_ holds the spots that are legal only in a pattern. Nested
 * calls share no_in_, last_yield_or_await_ and stack_, so a method that changes them must put them
 * back.
 */
#include "js/parser_impl.h"
#include "js/regexp.h"

namespace velto::js {

namespace {

// Returns 0 for a token that is not a binary operator here, which ends the loop in parse_binary.
// Higher binds tighter: in a + b * c, * has 10 against 9 for +, so b * c is grouped first.
int binary_precedence(const Token& t, bool no_in) {
  switch (t.type) {
    case Tok::PipePipe:
    case Tok::QQ: return 1;
    case Tok::AmpAmp: return 2;
    case Tok::Pipe: return 3;
    case Tok::Caret: return 4;
    case Tok::Amp: return 5;
    case Tok::EqEq:
    case Tok::NotEq:
    case Tok::EqEqEq:
    case Tok::NotEqEq: return 6;
    case Tok::Lt:
    case Tok::Gt:
    case Tok::Le:
    case Tok::Ge: return 7;
    case Tok::Shl:
    case Tok::Shr:
    case Tok::UShr: return 8;
    case Tok::Plus:
    case Tok::Minus: return 9;
    case Tok::Star:
    case Tok::Slash:
    case Tok::Percent: return 10;
    case Tok::StarStar: return 11;
    case Tok::Identifier:
      // A keyword operator spelled with an escape is only a name, so it cannot join two operands.
      if (t.escaped) return 0;
      if (t.kw == Kw::Instanceof) return 7;
      // With no_in set the word ends the expression, which leaves it for a for-in header to
      // consume.
      if (t.kw == Kw::In && !no_in) return 7;
      return 0;
    default: return 0;
  }
}

bool is_logical(const Node* n, bool coalesce) {
  return n->kind == Kind::LogicalExpression && ((n->op == Tok::QQ) == coalesce);
}

}  // namespace

// A lone expression is returned as it is; a, b, c becomes one flat sequence with three children.
Node* Parser::parse_expression() {
  std::uint32_t start = tok_.start;
  Node* first = parse_assignment();
  if (!at(Tok::Comma)) return first;
  Node* seq = make(Kind::SequenceExpression, start);
  std::size_t mark = stack_.size();
  stack_.push_back(first);
  while (eat(Tok::Comma)) stack_.push_back(parse_assignment());
  set_kids(seq, mark);
  return finish(seq);
}

// pass_through is set for array elements, arguments and property values, where an object or array
// literal may still turn out to be part of an outer pattern. The entries it added to cover_inits_
// then stay for the enclosing call to clear or report.
Node* Parser::parse_assignment(bool pass_through) {
  DepthGuard guard(*this);
  if (failed_) return invalid();
  // Inside parameters yield is not taken as an expression, so it falls through and is refused as a
  // reserved word.
  if (at_kw(Kw::Yield) && ctx_.yield_allowed && !ctx_.in_parameters) return parse_yield();
  std::uint32_t start = tok_.start;
  // Only entries past this mark come from this expression; earlier ones belong to an enclosing
  // literal.
  std::size_t mark = cover_inits_.size();
  Node* left = parse_conditional();
  if (left->kind == Kind::FormalParameters) {
    if (!at(Tok::Arrow)) {
      unexpected();
      return invalid();
    }
    // Defaults collected on the way, as in ({a = 1}) => a, are legal in parameters.
    cover_inits_.resize(mark);
    return parse_arrow_function(left, start);
  }
  if (is_assign_op(tok_.type)) {
    Tok op = tok_.type;
    // Only plain = destructures. In [x] += 1 the literal goes to the simple target check instead.
    if (op == Tok::Assign && (left->kind == Kind::ObjectExpression || left->kind == Kind::ArrayExpression)) {
      left = to_assignment_target(left, false, false);
      cover_inits_.resize(mark);
    } else {
      check_simple_assign_target(left);
    }
    if (cover_inits_.size() > mark) error("invalid shorthand property initializer", cover_inits_[mark]);
    next();
    // Recursing on the right side makes a = b = c group as a = (b = c).
    Node* right = parse_assignment();
    Node* n = make(Kind::AssignmentExpression, start);
    n->op = op;
    set_kids(n, {left, right});
    return finish(n);
  }
  if (cover_inits_.size() > mark &&
      !(pass_through && (left->kind == Kind::ObjectExpression || left->kind == Kind::ArrayExpression)))
    error("invalid shorthand property initializer", cover_inits_[mark]);
  return left;
}

Node* Parser::parse_yield() {
  Node* n = make(Kind::YieldExpression, tok_.start);
  last_yield_or_await_ = tok_.start;
  next();
  Node* arg = nullptr;
  // yield takes no operand across a line break, so the child stays null and the next line is left
  // unread.
  if (!tok_.newline_before) {
    if (eat(Tok::Star)) {
      n->flags |= kGenerator;  // yield*
      arg = parse_assignment();
    } else {
      // None of the tokens listed here can begin an expression, so the yield stands alone, as in
      // [yield, 1], with a null child.
      switch (tok_.type) {
        case Tok::RParen:
        case Tok::RBracket:
        case Tok::RBrace:
        case Tok::Comma:
        case Tok::Semicolon:
        case Tok::Colon:
        case Tok::Eof:
        case Tok::Question:
        case Tok::Arrow: break;
        case Tok::Identifier:
          if (tok_.kw == Kw::In && !tok_.escaped) break;
          arg = parse_assignment();
          break;
        default:
          // /= can open a regular expression, as in yield /=x/, so it alone among the assignment
          // operators starts an operand.
          if (is_assign_op(tok_.type) && tok_.type != Tok::SlashAssign) break;
          arg = parse_assignment();
      }
    }
  }
  set_kids(n, {arg});
  return finish(n);
}

Node* Parser::parse_conditional() {
  std::uint32_t start = tok_.start;
  Node* test = parse_binary(0);
  if (!at(Tok::Question) || test->kind == Kind::FormalParameters) return test;
  next();
  // Between ? and : the word in cannot be confused with a loop header, so it is allowed again; the
  // branch after : keeps the caller's setting.
  bool saved = no_in_;
  no_in_ = false;
  Node* then = parse_assignment();
  no_in_ = saved;
  expect(Tok::Colon);
  Node* other = parse_assignment();
  Node* n = make(Kind::ConditionalExpression, start);
  set_kids(n, {test, then, other});
  return finish(n);
}

// Precedence climbing over the binary operators.
Node* Parser::parse_binary(int min_precedence) {
  std::uint32_t start = tok_.start;
  Node* left = parse_unary();
  if (left->kind == Kind::FormalParameters) return left;
  // min_precedence is the strength of the operator to the left, and only stronger ones are taken.
  // For a - b - c the right side is read with 9 and stops at the second -, then this loop
  // continues and builds (a - b) - c.
  while (!failed_) {
    int prec = binary_precedence(tok_, no_in_);
    if (prec == 0 || prec <= min_precedence) {
      // ** is right associative
      if (!(prec == 11 && min_precedence == 11)) break;
    }
    Token op = tok_;
    // A private name is an operand only directly before in, as in #x in obj.
    if (left->kind == Kind::PrivateIdentifier && !(op.kw == Kw::In && op.type == Tok::Identifier)) {
      error("unexpected private name", left->start);
      break;
    }
    // -a ** b is refused because it could be read two ways. (-a) ** b passes, since the
    // parentheses put another node kind on the left.
    if (op.type == Tok::StarStar && (left->kind == Kind::UnaryExpression || left->kind == Kind::AwaitExpression)) {
      error("unary expression before ** needs parentheses", left->start);
      break;
    }
    next();
    Node* right;
    if (op.type == Tok::StarStar) {
      // The only unbounded recursion here: a ** b ** c ... nests to the right.
      DepthGuard guard(*this);
      // Passing 10 rather than 11 lets the recursive call take the next ** itself, so a ** b ** c
      // becomes a ** (b ** c).
      right = parse_binary(10);
    } else {
      right = parse_binary(prec);
    }
    if (right->kind == Kind::PrivateIdentifier) error("unexpected private name", right->start);
    bool logical = op.type == Tok::PipePipe || op.type == Tok::AmpAmp || op.type == Tok::QQ;
    Node* n = make(logical ? Kind::LogicalExpression : Kind::BinaryExpression, start);
    if (op.type == Tok::Identifier) {
      n->op = Tok::Identifier;
      n->str = op.kw == Kw::In ? "in" : "instanceof";
    } else {
      n->op = op.type;
    }
    if (op.type == Tok::QQ) {
      if (is_logical(left, false) || is_logical(right, false)) error("cannot mix ?? with && or ||", op.start);
    } else if (logical) {
      if (is_logical(left, true) || is_logical(right, true)) error("cannot mix ?? with && or ||", op.start);
    }
    set_kids(n, {left, right});
    left = finish(n);
  }
  if (min_precedence == 0 && left->kind == Kind::PrivateIdentifier) error("unexpected private name", left->start);
  return left;
}

Node* Parser::parse_unary() {
  DepthGuard guard(*this);
  if (failed_) return invalid();
  std::uint32_t start = tok_.start;
  const char* word = nullptr;
  if (tok_.type == Tok::Identifier && !tok_.escaped) {
    if (tok_.kw == Kw::Delete) word = "delete";
    else if (tok_.kw == Kw::Void) word = "void";
    else if (tok_.kw == Kw::Typeof) word = "typeof";
    else if (tok_.kw == Kw::Await && ctx_.await_allowed) {
      if (ctx_.in_parameters) {
        error_here("await is not allowed in parameters");
        return invalid();
      }
      return parse_await(start);
    }
  }
  Tok op = tok_.type;
  if (word || op == Tok::Plus || op == Tok::Minus || op == Tok::Bang || op == Tok::Tilde) {
    next();
    Node* arg = parse_unary();
    if (arg->kind == Kind::PrivateIdentifier) error("unexpected private name", arg->start);
    Node* n = make(Kind::UnaryExpression, start);
    n->op = word ? Tok::Identifier : op;
    if (word) n->str = word;
    if (word && word[0] == 'd') {
      // Parentheses are looked through, so delete (x) is refused like delete x. A chain is opened
      // for the same reason: the member in delete a?.#b sits one level below it.
      const Node* target = skip_parens(arg);
      if (target->kind == Kind::IdentifierReference)
        error("delete of an unqualified identifier in strict mode", arg->start);
      if (target->kind == Kind::ChainExpression) target = target->kids[0];
      if (target->kind == Kind::MemberExpression && target->kids[1]->kind == Kind::PrivateIdentifier)
        error("private fields cannot be deleted", arg->start);
    }
    set_kids(n, {arg});
    return finish(n);
  }
  if (op == Tok::PlusPlus || op == Tok::MinusMinus) {
    next();
    Node* arg = parse_unary();
    if (!is_simple_target(arg)) error("invalid update target", arg->start);
    Node* n = make(Kind::UpdateExpression, start);
    n->op = op;
    n->flags |= kPrefix;
    set_kids(n, {arg});
    return finish(n);
  }
  return parse_postfix();
}

Node* Parser::parse_await(std::uint32_t start) {
  // The position is kept so that an enclosing parenthesis can report it if its contents turn out
  // to be arrow parameters.
  last_yield_or_await_ = start;
  next();
  Node* arg = parse_unary();
  Node* n = make(Kind::AwaitExpression, start);
  set_kids(n, {arg});
  return finish(n);
}

Node* Parser::parse_postfix() {
  std::uint32_t start = tok_.start;
  Node* arg = parse_lhs(true);
  if (arg->kind == Kind::FormalParameters) return arg;
  // A line break ends the operand, so when ++b stands on the line after a, the ++ is left to act
  // as a prefix of b.
  if ((at(Tok::PlusPlus) || at(Tok::MinusMinus)) && !tok_.newline_before) {
    if (!is_simple_target(arg)) error("invalid update target", arg->start);
    Node* n = make(Kind::UpdateExpression, start);
    n->op = tok_.type;
    next();
    set_kids(n, {arg});
    return finish(n);
  }
  return arg;
}

// allow_call is false while the operand of new is read, so that new a.b(c) stops before the
// parenthesis and the arguments go to new.
Node* Parser::parse_lhs(bool allow_call) {
  std::uint32_t start = tok_.start;
  Node* base;
  if (at_kw(Kw::New)) {
    base = parse_new();
  } else if (at_kw(Kw::Super)) {
    base = make(Kind::Super, start);
    next();
    finish(base);
    // super has no value of its own, so only a call or a property access may follow it, each where
    // the context permits.
    if (at(Tok::LParen)) {
      if (!ctx_.super_call || !allow_call) error("super call is not allowed here", start);
    } else if (at(Tok::Dot) || at(Tok::LBracket)) {
      if (!ctx_.super_property) error("super property is not allowed here", start);
    } else {
      error("unexpected super", start);
    }
  } else if (at_kw(Kw::Import)) {
    next();
    if (at(Tok::Dot)) {
      Node* meta = make(Kind::MetaProperty, start);
      // The word import is already consumed, so its name node is built by hand, with an end 6
      // characters after the start.
      Node* import_name = make(Kind::IdentifierName, start);
      import_name->str = "import";
      import_name->end = start + 6;
      next();
      if (!at_kw(Kw::Meta)) {
        unexpected();
        return invalid();
      }
      Node* prop = parse_identifier_name();
      set_kids(meta, {import_name, prop});
      base = finish(meta);
    } else {
      if (!allow_call) {
        error("import() cannot be used with new", start);
        return invalid();
      }
      base = parse_import_expression(start);
    }
  } else {
    base = parse_primary();
    if (base->kind == Kind::FormalParameters) return base;
  }
  return parse_subscripts(base, start, allow_call);
}

Node* Parser::parse_import_expression(std::uint32_t start) {
  Node* n = make(Kind::ImportExpression, start);
  expect(Tok::LParen);
  bool saved = no_in_;
  no_in_ = false;
  Node* arg = parse_assignment();
  no_in_ = saved;
  expect(Tok::RParen);
  set_kids(n, {arg});
  return finish(n);
}

Node* Parser::parse_new() {
  std::uint32_t start = tok_.start;
  next();
  if (at(Tok::Dot)) {
    next();
    if (!at_kw(Kw::Target)) {
      unexpected();
      return invalid();
    }
    Node* meta = make(Kind::MetaProperty, start);
    Node* new_name = make(Kind::IdentifierName, start);
    new_name->str = "new";
    new_name->end = start + 3;
    Node* prop = parse_identifier_name();
    if (!ctx_.new_target) error("new.target is not allowed here", start);
    set_kids(meta, {new_name, prop});
    return finish(meta);
  }
  // Each new recurses through parse_lhs, so a long run of them has to be bounded. In new new a()()
  // the inner new takes the first argument list and the outer one the second.
  DepthGuard guard(*this);
  Node* callee = parse_lhs(false);
  if (callee->kind == Kind::FormalParameters) {
    error("unexpected arrow function", callee->start);
    return invalid();
  }
  Node* n = make(Kind::NewExpression, start);
  if (at(Tok::LParen)) {
    parse_arguments(n);
    // parse_arguments left slot 0 empty, so the height it stored did not count the callee and is
    // computed again.
    n->kids[0] = callee;
    update_height(n);
  } else {
    set_kids(n, {callee});
  }
  return finish(n);
}

// One argument or array element: `...expr` or an assignment expression.
Node* Parser::parse_element_or_spread() {
  if (!at(Tok::Ellipsis)) return parse_assignment(true);
  Node* spread = make(Kind::SpreadElement, tok_.start);
  next();
  Node* arg = parse_assignment(true);
  set_kids(spread, {arg});
  return finish(spread);
}

// Fills `call` with [placeholder callee, arguments...].
Node* Parser::parse_arguments(Node* call) {
  expect(Tok::LParen);
  bool saved = no_in_;
  no_in_ = false;
  std::size_t mark = stack_.size();
  // Slot 0 is held for the callee, which saves moving the arguments afterwards. The caller must
  // fill it and then call update_height.
  stack_.push_back(nullptr);
  // After an error tok_ reads as end of input, so the Eof test is what ends this loop then.
  while (!at(Tok::RParen) && !at(Tok::Eof)) {
    stack_.push_back(parse_element_or_spread());
    if (!at(Tok::RParen)) {
      expect(Tok::Comma);
      if (at(Tok::RParen)) call->flags |= kTrailingComma;
    }
  }
  expect(Tok::RParen);
  no_in_ = saved;
  set_kids(call, mark);
  return call;
}

Node* Parser::parse_subscripts(Node* base, std::uint32_t start, bool allow_call) {
  // Set by the first ?. and kept for the rest of the run, so a?.b.c(d) gets a single
  // ChainExpression around all of it, not one for each step.
  bool in_chain = false;
  // `async (...)` may turn out to be the head of an async arrow function.
  bool maybe_async_arrow = base->kind == Kind::IdentifierReference && base->str == "async" &&
                           base->end - base->start == 5 && at(Tok::LParen) && !tok_.newline_before && allow_call;
  while (!failed_) {
    if (at(Tok::Dot) || at(Tok::QuestionDot)) {
      bool optional = at(Tok::QuestionDot);
      if (optional && !allow_call) {
        error_here("optional chain cannot be used with new");
        break;
      }
      next();
      if (optional && (at(Tok::LParen) || at(Tok::LBracket))) {
        in_chain = true;
        if (at(Tok::LParen)) {
          Node* call = make(Kind::CallExpression, start);
          call->flags |= kOptional;
          parse_arguments(call);
          call->kids[0] = base;
          update_height(call);
          base = finish(call);
        } else {
          next();
          bool saved = no_in_;
          no_in_ = false;
          Node* prop = parse_expression();
          no_in_ = saved;
          expect(Tok::RBracket);
          Node* m = make(Kind::MemberExpression, start);
          m->flags |= kComputed | kOptional;
          set_kids(m, {base, prop});
          base = finish(m);
        }
        continue;
      }
      if (optional && at(Tok::Template)) {
        error_here("tagged template in optional chain");
        break;
      }
      in_chain = in_chain || optional;
      Node* prop;
      if (at(Tok::PrivateName)) {
        prop = make(Kind::PrivateIdentifier, tok_.start);
        prop->str = tok_.value;
        // The name is recorded with its position rather than resolved, since a class may declare a
        // private name below its first use.
        if (classes_.empty()) error_here("private name outside class");
        else classes_.back().used.push_back({tok_.value, tok_.start});
        next();
        finish(prop);
      } else {
        prop = parse_identifier_name();
      }
      Node* m = make(Kind::MemberExpression, start);
      if (optional) m->flags |= kOptional;
      set_kids(m, {base, prop});
      base = finish(m);
    } else if (at(Tok::LBracket)) {
      next();
      bool saved = no_in_;
      no_in_ = false;
      Node* prop = parse_expression();
      no_in_ = saved;
      expect(Tok::RBracket);
      Node* m = make(Kind::MemberExpression, start);
      m->flags |= kComputed;
      set_kids(m, {base, prop});
      base = finish(m);
    } else if (at(Tok::Template)) {
      if (in_chain) {
        error_here("tagged template in optional chain");
        break;
      }
      Node* t = make(Kind::TaggedTemplateExpression, start);
      Node* quasi = parse_template(true);
      set_kids(t, {base, quasi});
      base = finish(t);
    } else if (at(Tok::LParen) && allow_call) {
      Node* call = make(Kind::CallExpression, start);
      std::size_t cover_mark = cover_inits_.size();
      std::uint32_t saved_yield = last_yield_or_await_;
      // Cleared so that inner_yield shows only what the arguments contain. The older position
      // comes back if they contain none, so an enclosing parameter list still sees it.
      last_yield_or_await_ = kNone;
      parse_arguments(call);
      std::uint32_t inner_yield = last_yield_or_await_;
      last_yield_or_await_ = inner_yield != kNone ? inner_yield : saved_yield;
      call->kids[0] = base;
      update_height(call);
      finish(call);
      if (maybe_async_arrow && at(Tok::Arrow) && !tok_.newline_before) {
        // async (params) => body
        if (inner_yield != kNone) error("await or yield in arrow parameters", inner_yield);
        call->kind = Kind::FormalParameters;
        call->flags |= kAsync;
        // The call node is reused as the parameter list, without its callee. async(a, b) has the
        // children [async, a, b]; moving them down by one and cutting count from 3 to 2 leaves [a,
        // b].
        std::uint32_t n = call->count - 1;
        for (std::uint32_t i = 0; i < n; ++i) call->kids[i] = call->kids[i + 1];
        call->count = n;
        return call;
      }
      // No arrow followed, so a {a = 1} among the arguments can no longer become a pattern.
      if (cover_inits_.size() > cover_mark) error("invalid shorthand property initializer", cover_inits_[cover_mark]);
      base = call;
    } else {
      break;
    }
    // Only the call directly after async can be an arrow head, so in async(a)(b) the second call
    // is ordinary. The length test of 5 above also rules out async written with an escape.
    maybe_async_arrow = false;
  }
  if (in_chain) {
    Node* chain = make(Kind::ChainExpression, start);
    set_kids(chain, {base});
    chain->end = base->end;
    base = chain;
  }
  return base;
}

Node* Parser::parse_literal() {
  Node* n = nullptr;
  switch (tok_.type) {
    case Tok::Number:
      n = make(Kind::NumericLiteral, tok_.start);
      n->number = tok_.number;
      n->str = tok_.value;
      break;
    case Tok::BigInt:
      n = make(Kind::BigIntLiteral, tok_.start);
      n->str = tok_.value;
      break;
    case Tok::String:
      n = make(Kind::StringLiteral, tok_.start);
      n->str = tok_.value;
      break;
    default: unexpected(); return invalid();
  }
  next();
  return finish(n);
}

Node* Parser::parse_primary() {
  if (failed_) return invalid();
  std::uint32_t start = tok_.start;
  switch (tok_.type) {
    case Tok::Number:
    case Tok::BigInt:
    case Tok::String: return parse_literal();
    case Tok::Template: return parse_template(false);
    case Tok::Slash:
    case Tok::SlashAssign: {
      // The lexer reads / and /= as operators until told otherwise. Where an operand is expected
      // they can only open a regular expression, so the token is scanned again as one.
      tok_ = lex_.rescan_regexp(tok_);
      if (lex_.failed()) {
        error(lex_.error().c_str(), lex_.error_pos());
        return invalid();
      }
      if (const char* why = check_regexp(tok_.value, tok_.raw)) {
        error(why, start);
        return invalid();
      }
      Node* n = make(Kind::RegExpLiteral, start);
      n->str = tok_.value;
      n->raw = tok_.raw;
      next();
      return finish(n);
    }
    case Tok::LParen: return parse_paren_or_arrow_params();
    case Tok::LBracket: return parse_array_literal();
    case Tok::LBrace: return parse_object_literal();
    case Tok::PrivateName: {
      // `#x in obj`
      Node* n = make(Kind::PrivateIdentifier, start);
      n->str = tok_.value;
      if (classes_.empty()) error_here("private name outside class");
      else classes_.back().used.push_back({tok_.value, tok_.start});
      next();
      // Checked at once so that a bare #x is refused; under no_in_ the operator is not available,
      // and the name has no use without it.
      if (!at_kw(Kw::In) || no_in_) {
        unexpected();
        return invalid();
      }
      return finish(n);
    }
    case Tok::Identifier: break;
    default: unexpected(); return invalid();
  }
  if (!tok_.escaped) {
    switch (tok_.kw) {
      case Kw::This: next(); return finish(make(Kind::ThisExpression, start));
      case Kw::Null: next(); return finish(make(Kind::NullLiteral, start));
      case Kw::True:
      case Kw::False: {
        Node* n = make(Kind::BooleanLiteral, start);
        // Has to be read before next(), which overwrites tok_.
        if (tok_.kw == Kw::True) n->flags |= kBoolTrue;
        next();
        return finish(n);
      }
      case Kw::Function: return parse_function(false, false, start, false);
      case Kw::Class: return parse_class(false, start, false);
      case Kw::Async: {
        // async means nothing special until the next token is known, and a line break after it
        // leaves it a plain identifier. The form async (x) is not settled here but in
        // parse_subscripts.
        Token n = peek();
        if (n.newline_before) break;
        if (n.type == Tok::Identifier && n.kw == Kw::Function && !n.escaped) {
          next();
          return parse_function(false, true, start, false);
        }
        if (n.type == Tok::Identifier) {
          // async x => ...
          next();
          Node* param = parse_binding_identifier();
          if (!at(Tok::Arrow) || tok_.newline_before) {
            unexpected();
            return invalid();
          }
          Node* cover = make(Kind::FormalParameters, start);
          cover->flags |= kAsync;
          set_kids(cover, {param});
          return finish(cover);
        }
        break;
      }
      default: break;
    }
  }
  // Settled before the name is taken as a reference, because a parameter gets the stricter binding
  // check: eval => 1 is refused. The failed_ test covers a peek() above that hit a lexer error.
  if (!failed_ && lex_.arrow_follows()) {
    Node* param = parse_binding_identifier();
    Node* cover = make(Kind::FormalParameters, start);
    set_kids(cover, {param});
    return finish(cover);
  }
  return parse_identifier_reference();
}

// Reads the contents as expressions and decides afterwards, by whether => follows on the same
// line. (a, b) then gives either a FormalParameters node with two children or a parenthesized
// sequence.
Node* Parser::parse_paren_or_arrow_params() {
  std::uint32_t start = tok_.start;
  next();
  bool saved_no_in = no_in_;
  no_in_ = false;
  std::uint32_t saved_yield = last_yield_or_await_;
  last_yield_or_await_ = kNone;
  std::size_t mark = stack_.size();
  bool trailing_comma = false;
  std::uint32_t rest_at = kNone;
  while (!at(Tok::RParen) && !at(Tok::Eof)) {
    // A rest element is legal only in parameters, so its target is read as a binding straight
    // away. rest_at remembers it, to report it if no arrow follows.
    if (at(Tok::Ellipsis)) {
      Node* rest = make(Kind::RestElement, tok_.start);
      rest_at = tok_.start;
      next();
      Node* target = parse_binding_target();
      set_kids(rest, {target});
      stack_.push_back(finish(rest));
      if (!at(Tok::RParen)) {
        error_here("rest parameter must be last");
        break;
      }
      break;
    }
    stack_.push_back(parse_assignment(true));
    if (!at(Tok::RParen)) {
      expect(Tok::Comma);
      if (at(Tok::RParen)) trailing_comma = true;
    }
  }
  expect(Tok::RParen);
  no_in_ = saved_no_in;
  std::uint32_t inner_yield = last_yield_or_await_;
  last_yield_or_await_ = inner_yield != kNone ? inner_yield : saved_yield;
  if (at(Tok::Arrow) && !tok_.newline_before) {
    if (inner_yield != kNone) error("await or yield in arrow parameters", inner_yield);
    Node* cover = make(Kind::FormalParameters, start);
    if (trailing_comma) cover->flags |= kTrailingComma;
    set_kids(cover, mark);
    return finish(cover);
  }
  std::size_t count = stack_.size() - mark;
  // (), (a,) and (...a) are legal only before an arrow. For () with the opening parenthesis at
  // offset 4, prev_end_ is 6, so the error lands on 5, the closing one.
  if (count == 0 || trailing_comma || rest_at != kNone) {
    error(rest_at != kNone ? "unexpected rest element" : "unexpected token",
          rest_at != kNone ? rest_at : prev_end_ - 1);
    // Entries left behind would become children of the enclosing production.
    stack_.resize(mark);
    return invalid();
  }
  Node* inner;
  if (count == 1) {
    inner = stack_.back();
    stack_.pop_back();
  } else {
    inner = make(Kind::SequenceExpression, stack_[mark]->start);
    set_kids(inner, mark);
    // The closing parenthesis is already consumed, so the end is taken from the last expression.
    inner->end = inner->kids[inner->count - 1]->end;
  }
  Node* paren = make(Kind::ParenthesizedExpression, start);
  set_kids(paren, {inner});
  return finish(paren);
}

Node* Parser::parse_array_literal() {
  Node* n = make(Kind::ArrayExpression, tok_.start);
  next();
  bool saved = no_in_;
  no_in_ = false;
  std::size_t mark = stack_.size();
  while (!at(Tok::RBracket) && !at(Tok::Eof)) {
    // A comma with no element before it is a hole. [a,,b] gives the children [a, null, b], while
    // [a,] gives one child and the trailing comma flag.
    if (at(Tok::Comma)) {
      next();
      stack_.push_back(nullptr);
      continue;
    }
    stack_.push_back(parse_element_or_spread());
    if (!at(Tok::RBracket)) {
      expect(Tok::Comma);
      if (at(Tok::RBracket)) n->flags |= kTrailingComma;
    }
  }
  expect(Tok::RBracket);
  no_in_ = saved;
  set_kids(n, mark);
  return finish(n);
}

// Property key of an object literal or class member. Sets kComputed for [key].
Node* Parser::parse_property_name(std::uint32_t& flags) {
  switch (tok_.type) {
    case Tok::String:
    case Tok::Number:
    case Tok::BigInt: return parse_literal();
    case Tok::LBracket: {
      next();
      bool saved = no_in_;
      no_in_ = false;
      Node* key = parse_assignment();
      no_in_ = saved;
      expect(Tok::RBracket);
      flags |= kComputed;
      return key;
    }
    case Tok::Identifier: return parse_identifier_name();
    default: unexpected(); return invalid();
  }
}

Node* Parser::parse_object_literal() {
  Node* obj = make(Kind::ObjectExpression, tok_.start);
  next();
  bool saved = no_in_;
  no_in_ = false;
  std::size_t mark = stack_.size();
  bool seen_proto = false;
  while (!at(Tok::RBrace) && !at(Tok::Eof)) {
    std::uint32_t start = tok_.start;
    if (at(Tok::Ellipsis)) {
      Node* spread = make(Kind::SpreadElement, start);
      next();
      Node* arg = parse_assignment(true);
      set_kids(spread, {arg});
      stack_.push_back(finish(spread));
    } else {
      Node* prop = make(Kind::Property, start);
      bool is_async = false, is_generator = false;
      int accessor = 0;
      // Modifiers are words only when a property name follows them.
      auto name_follows = [&](const Token& t) {
        return t.type == Tok::Identifier || t.type == Tok::String || t.type == Tok::Number || t.type == Tok::BigInt ||
               t.type == Tok::LBracket || t.type == Tok::Star;
      };
      // {get: 1}, {get() {}} and {get} keep get as the key, because a colon, parenthesis or brace
      // does not start a name. async also needs the name on its own line; get and set do not.
      if (at_kw(Kw::Async)) {
        Token n = peek();
        if (name_follows(n) && !n.newline_before) {
          is_async = true;
          next();
        }
      } else if (at_kw(Kw::Get) || at_kw(Kw::Set)) {
        Token n = peek();
        if (name_follows(n) && n.type != Tok::Star) {
          accessor = at_kw(Kw::Get) ? 1 : 2;
          next();
        }
      }
      if (at(Tok::Star)) {
        is_generator = true;
        next();
      }
      // Kept for the reserved word check, which applies only once the key proves to be a
      // shorthand: {if: 1} is legal, {if} is not.
      Token key_tok = tok_;
      std::uint32_t flags = 0;
      Node* key = parse_property_name(flags);
      prop->flags |= flags;
      if (is_async || is_generator || accessor || at(Tok::LParen)) {
        Node* fn = parse_method_function(is_async, is_generator, accessor, false, false);
        prop->flags |= accessor == 1 ? kGetter : accessor == 2 ? kSetter : kMethod;
        set_kids(prop, {key, fn});
      } else if (eat(Tok::Colon)) {
        // Only the plain colon form counts. A computed key, a method or a shorthand of the same
        // name leaves seen_proto alone.
        if (!(flags & kComputed) &&
            ((key->kind == Kind::IdentifierName || key->kind == Kind::StringLiteral) && key->str == "__proto__")) {
          // A repeated __proto__ is an error unless this literal becomes a pattern.
          if (seen_proto) cover_inits_.push_back(key->start);
          seen_proto = true;
        }
        Node* value = parse_assignment(true);
        set_kids(prop, {key, value});
      } else if (key->kind == Kind::IdentifierName && !(flags & kComputed)) {
        check_identifier(key_tok, false);
        prop->flags |= kShorthand;
        // {a} stores the name twice over the same source range, as key and as reference, so a
        // property has the children [key, value] in each of its forms.
        Node* ref = make(Kind::IdentifierReference, key->start);
        ref->str = key->str;
        ref->end = key->end;
        if (at(Tok::Assign)) {
          // {a = 1} is legal only in a pattern. The position of = is noted here, and
          // parse_assignment drops it if the literal becomes one or reports it if not.
          cover_inits_.push_back(tok_.start);
          next();
          Node* def = parse_assignment();
          Node* pattern = make(Kind::AssignmentPattern, key->start);
          set_kids(pattern, {ref, def});
          set_kids(prop, {key, finish(pattern)});
        } else {
          set_kids(prop, {key, ref});
        }
      } else {
        unexpected();
        break;
      }
      stack_.push_back(finish(prop));
    }
    if (!at(Tok::RBrace)) {
      expect(Tok::Comma);
      if (at(Tok::RBrace)) obj->flags |= kTrailingComma;
    }
  }
  expect(Tok::RBrace);
  no_in_ = saved;
  set_kids(obj, mark);
  return finish(obj);
}

// Text parts and expressions alternate in the children, starting and ending with text. Text a,
// expression b and text c give [a, b, c].
Node* Parser::parse_template(bool tagged) {
  Node* t = make(Kind::TemplateLiteral, tok_.start);
  std::size_t mark = stack_.size();
  bool saved = no_in_;
  no_in_ = false;
  while (!failed_) {
    if (!at(Tok::Template)) {
      unexpected();
      break;
    }
    Node* part = make(Kind::TemplateElement, tok_.start);
    part->str = tok_.value;
    part->raw = tok_.raw;
    if (tok_.cooked_invalid) {
      // A tag function can still use the raw text, so a bad escape is an error only in an untagged
      // template.
      if (!tagged) error_here("invalid escape sequence in template");
      part->flags |= kCookedInvalid;
    }
    bool tail = tok_.template_tail;
    if (tail) part->flags |= kTail;
    // The token's text and flags are copied first because this replaces tok_. After the last part
    // it steps past the template, otherwise onto the first token of the expression.
    next();
    stack_.push_back(finish(part));
    if (tail) break;
    stack_.push_back(parse_expression());
    if (!at(Tok::RBrace)) {
      unexpected();
      break;
    }
    // The lexer read } as plain punctuation. Scanning again from it yields the next text part as a
    // Template token, which the top of the loop requires.
    tok_ = lex_.rescan_template_continuation(tok_);
    if (lex_.failed()) error(lex_.error().c_str(), lex_.error_pos());
  }
  no_in_ = saved;
  set_kids(t, mark);
  return finish(t);
}

}  // namespace velto::js
