// Expressions: operators by precedence, primaries and trailers, atoms and
// displays, comprehensions, assignment targets, yield and lambda.
#include "pyast/parser_impl.h"

namespace velto::pyast {

// expressions: expression (',' expression)* [','] (eval mode)
Expr* Parser::expressions() {
  std::uint32_t s = cur().start;
  Expr* first = expression();
  if (!first) return nullptr;
  if (!is_op(Op::Comma)) return first;
  // Elements collect on the shared scratch stack. Nested expressions push theirs above this mark
  // and take them off again, so what lies above base at the end belongs to this tuple alone.
  std::size_t base = scratch_.size();
  scratch_.push_back(first);
  while (is_op(Op::Comma)) {
    ++p_;
    // A comma with no expression after it is a trailing one: "1," gives a tuple of one element.
    if (!starts_expression()) break;
    Expr* e = expression();
    if (!e) return nullptr;
    scratch_.push_back(e);
  }
  return sequence(ExprKind::Tuple, s, prev_end(), base, false);
}

// star_expressions: star_expression (',' star_expression)* [',']
Expr* Parser::star_expressions() {
  std::uint32_t s = cur().start;
  Expr* first = star_expression();
  if (!first) return nullptr;
  if (!is_op(Op::Comma)) return first;
  std::size_t base = scratch_.size();
  scratch_.push_back(first);
  while (is_op(Op::Comma)) {
    ++p_;
    // starts_expression() does not count a star, so it is tested separately; without that "a, *b"
    // would end at the comma.
    if (!starts_expression() && !is_op(Op::Star)) break;
    Expr* e = star_expression();
    if (!e) return nullptr;
    scratch_.push_back(e);
  }
  return sequence(ExprKind::Tuple, s, prev_end(), base, false);
}

// The star takes a bitwise-or operand, not a whole expression: "*a | b" unpacks the union, while
// in "*a or b" the node ends after a and the "or" is left for the caller to refuse. Call arguments
// follow a wider rule and are read in call().
Expr* Parser::star_expression() {
  if (is_op(Op::Star)) {
    std::uint32_t s = cur().start;
    ++p_;
    Expr* v = bitwise_or();
    if (!v) return nullptr;
    Unary* n = node<Unary>(ExprKind::Starred, s, prev_end());
    n->value = v;
    return done(n);
  }
  return expression();
}

// An element of a tuple, list or set display. An assignment expression may stand here
// unparenthesized, but not behind a star.
Expr* Parser::star_named_expression() {
  if (is_op(Op::Star)) return star_expression();
  return named_expression();
}

// Looks at the current token without consuming it. Callers use it to tell a trailing comma from a
// separator, and an omitted slice bound or yield value from a present one. Among keywords only
// those that can begin an operand count, so "in", "if" or "else" end a list. A star is not
// counted; places that allow one test for it themselves.
bool Parser::starts_expression() const {
  const Token& t = cur();
  switch (t.kind) {
    case TokenKind::Name: {
      if (!keyword_at(0)) return true;
      std::string_view w = text(t);
      return w == "None" || w == "True" || w == "False" || w == "not" || w == "lambda" || w == "await";
    }
    case TokenKind::Number:
    case TokenKind::String:
    case TokenKind::FStringStart:
    case TokenKind::TStringStart: return true;
    case TokenKind::Op:
      switch (t.op) {
        case Op::LPar:
        case Op::LSqb:
        case Op::LBrace:
        case Op::Minus:
        case Op::Plus:
        case Op::Tilde:
        case Op::Ellipsis: return true;
        default: return false;
      }
    default: return false;
  }
}

// named_expression: NAME ':=' expression | expression !':='
Expr* Parser::named_expression() {
  // The name and ":=" must be recognized before expression() is called, because that would consume
  // the name as an ordinary operand.
  if (cur().kind == TokenKind::Name && is_op_at(1, Op::ColonEqual) && !keyword_at(0)) {
    const Token& nt = cur();
    Name* target = node<Name>(ExprKind::Name, nt.start, nt.end);
    target->id = identifier(nt);
    p_ += 2;
    Expr* v = expression();
    if (!v) return nullptr;
    NamedExpr* n = node<NamedExpr>(ExprKind::NamedExpr, nt.start, prev_end());
    n->target = target;
    n->value = v;
    return done(n);
  }
  Expr* e = expression();
  if (!e) return nullptr;
  // Only a plain name can be assigned here. For "a.b := 1" the whole of a.b has been read by now,
  // and the error names it as an attribute.
  if (is_op(Op::ColonEqual)) {
    return fail_at(e, std::string("cannot use assignment expressions with ") + describe(e));
  }
  return e;
}

// Reads a lambda or a conditional expression, the loosest level short of ":=" and commas. The
// condition is a disjunction but the else branch is a full expression, so "a if b else c if d else
// e" nests the second conditional inside the first one's orelse. The guard bounds recursion, as
// brackets, lambdas and else branches all come back through here.
Expr* Parser::expression() {
  DepthGuard g(*this);
  if (!g.ok) return nullptr;
  if (is_kw("lambda")) return lambdef();
  std::uint32_t s = cur().start;
  Expr* body = disjunction();
  if (!body) return nullptr;
  if (!is_kw("if")) return body;
  ++p_;
  Expr* test = disjunction();
  if (!test) return nullptr;
  if (!is_kw("else")) return fail_here("expected 'else' after 'if' expression");
  ++p_;
  Expr* orelse = expression();
  if (!orelse) return nullptr;
  IfExp* n = node<IfExp>(ExprKind::IfExp, s, prev_end());
  n->test = test;
  n->body = body;
  n->orelse = orelse;
  return done(n);
}

// Serves two precedence levels: the operands of "or" are "and" chains, and those of "and" are
// inversions. A run of one operator makes one flat node, so "a or b or c" has three values, while
// "a and b or c" is an Or holding an And and c.
Expr* Parser::bool_chain(bool is_or) {
  std::uint32_t s = cur().start;
  Expr* first = is_or ? bool_chain(false) : inversion();
  if (!first) return nullptr;
  const char* kw = is_or ? "or" : "and";
  // A lone operand passes through with no node of its own.
  if (!is_kw(kw)) return first;
  std::size_t base = scratch_.size();
  scratch_.push_back(first);
  while (is_kw(kw)) {
    ++p_;
    Expr* e = is_or ? bool_chain(false) : inversion();
    if (!e) return nullptr;
    scratch_.push_back(e);
  }
  BoolOp* n = node<BoolOp>(ExprKind::BoolOp, s, prev_end());
  n->op = is_or ? BoolOpKind::Or : BoolOpKind::And;
  n->values = take(base);
  return done(n);
}

// "not" binds looser than comparisons, so "not a == b" negates the whole comparison. The method
// calls itself for "not not a" without passing through expression(), hence its own depth guard.
Expr* Parser::inversion() {
  if (is_kw("not")) {
    DepthGuard g(*this);
    if (!g.ok) return nullptr;
    std::uint32_t s = cur().start;
    ++p_;
    Expr* v = inversion();
    if (!v) return nullptr;
    UnaryOp* n = node<UnaryOp>(ExprKind::UnaryOp, s, prev_end());
    n->op = UnaryOpKind::Not;
    n->operand = v;
    return done(n);
  }
  return comparison();
}

// Recognizes a comparison operator without consuming it; len tells the caller how many tokens to
// skip. When it returns false, op is left unset.
bool Parser::compare_op(CmpOpKind& op, int& len) {
  const Token& t = cur();
  len = 1;
  if (t.kind == TokenKind::Op) {
    switch (t.op) {
      case Op::EqEqual: op = CmpOpKind::Eq; return true;
      case Op::NotEqual: op = CmpOpKind::NotEq; return true;
      case Op::Less: op = CmpOpKind::Lt; return true;
      case Op::LessEqual: op = CmpOpKind::LtE; return true;
      case Op::Greater: op = CmpOpKind::Gt; return true;
      case Op::GreaterEqual: op = CmpOpKind::GtE; return true;
      default: return false;
    }
  }
  if (is_kw("in")) {
    op = CmpOpKind::In;
    return true;
  }
  // "not" counts only with "in" right behind it. Otherwise the token is left alone, and "a not b"
  // fails in whoever reads on.
  if (is_kw("not") && is_kw_at(1, "in")) {
    op = CmpOpKind::NotIn;
    len = 2;
    return true;
  }
  if (is_kw("is")) {
    // "is not" is taken as one operator, so "a is not b" never becomes "a is (not b)".
    if (is_kw_at(1, "not")) {
      op = CmpOpKind::IsNot;
      len = 2;
    } else {
      op = CmpOpKind::Is;
    }
    return true;
  }
  return false;
}

// A chain makes one node: "a < b <= c" has left a, ops Lt and LtE, and comparators b and c. ops[i]
// stands in front of comparators[i], so the two must keep equal length.
Expr* Parser::comparison() {
  std::uint32_t s = cur().start;
  Expr* left = bitwise_or();
  if (!left) return nullptr;
  CmpOpKind op;
  int len;
  if (!compare_op(op, len)) return left;
  std::size_t base = scratch_.size();
  std::size_t obase = op_scratch_.size();
  // The first pass reads the operator found by the test above once more, which works because
  // compare_op() does not move the cursor.
  while (compare_op(op, len)) {
    p_ += len;
    Expr* r = bitwise_or();
    if (!r) return nullptr;
    op_scratch_.push_back(op);
    scratch_.push_back(r);
  }
  Compare* n = node<Compare>(ExprKind::Compare, s, prev_end());
  n->left = left;
  // ops is a bare array without a length; the size of comparators serves for both.
  n->ops = a_.array<CmpOpKind>(op_scratch_.size() - obase);
  std::copy(op_scratch_.begin() + obase, op_scratch_.end(), n->ops);
  op_scratch_.resize(obase);
  n->comparators = take(base);
  return done(n);
}

// Gives the binding strength of a binary operator, from 1 for "|" to 6 for the multiplicative
// group, and 0 for any other token, in which case k stays unset. "**" is absent because power()
// handles it, with its different associativity.
int Parser::binop_level(const Token& t, BinOpKind& k) {
  if (t.kind != TokenKind::Op) return 0;
  switch (t.op) {
    case Op::VBar: k = BinOpKind::BitOr; return 1;
    case Op::CircumFlex: k = BinOpKind::BitXor; return 2;
    case Op::Amper: k = BinOpKind::BitAnd; return 3;
    case Op::LeftShift: k = BinOpKind::LShift; return 4;
    case Op::RightShift: k = BinOpKind::RShift; return 4;
    case Op::Plus: k = BinOpKind::Add; return 5;
    case Op::Minus: k = BinOpKind::Sub; return 5;
    case Op::Star: k = BinOpKind::Mult; return 6;
    case Op::Slash: k = BinOpKind::Div; return 6;
    case Op::DoubleSlash: k = BinOpKind::FloorDiv; return 6;
    case Op::Percent: k = BinOpKind::Mod; return 6;
    case Op::At: k = BinOpKind::MatMult; return 6;
    default: return 0;
  }
}

// Precedence climbing over the left-associative binary operators.
Expr* Parser::binary(int min_level) {
  std::uint32_t s = cur().start;
  Expr* left = factor();
  if (!left) return nullptr;
  while (true) {
    BinOpKind k;
    int level = binop_level(cur(), k);
    // An operator weaker than min_level is left in place for the outer call that asked for a
    // tighter operand.
    if (level == 0 || level < min_level) return left;
    ++p_;
    // The right operand accepts only tighter operators, which makes equal ones lean left. In "a -
    // b - c" the first minus has level 5 and calls binary(6); that reads b, stops at the second
    // minus, and the loop builds (a - b) - c. Nothing handled here is tighter than level 6, so its
    // operand goes straight to factor().
    Expr* right = level == 6 ? factor() : binary(level + 1);
    if (!right) return nullptr;
    BinOp* n = node<BinOp>(ExprKind::BinOp, s, prev_end());
    n->op = k;
    n->left = left;
    n->right = right;
    left = done(n);
    // A long chain such as "a + a + a" loops rather than recurses, yet each operator puts another
    // level on the tree, so done() may refuse a node halfway and must be checked on each pass.
    if (!left) return nullptr;
  }
}

// A sign binds looser than "**" but tighter than "*": "-a ** 2" is -(a ** 2), and "-a * b" is (-a)
// * b. The operand is again a factor, so signs may be stacked as in "-~a", and the guard bounds
// that recursion.
Expr* Parser::factor() {
  const Token& t = cur();
  if (t.kind == TokenKind::Op && (t.op == Op::Plus || t.op == Op::Minus || t.op == Op::Tilde)) {
    DepthGuard g(*this);
    if (!g.ok) return nullptr;
    std::uint32_t s = t.start;
    UnaryOpKind k = t.op == Op::Plus ? UnaryOpKind::UAdd : t.op == Op::Minus ? UnaryOpKind::USub : UnaryOpKind::Invert;
    ++p_;
    Expr* v = factor();
    if (!v) return nullptr;
    UnaryOp* n = node<UnaryOp>(ExprKind::UnaryOp, s, prev_end());
    n->op = k;
    n->operand = v;
    return done(n);
  }
  return power();
}

// The exponent is read by factor(), which allows a sign, as in "2 ** -1", and leads back here, so
// "a ** b ** c" groups as a ** (b ** c). The base is an await or a primary, which makes "await a
// ** b" mean (await a) ** b.
Expr* Parser::power() {
  std::uint32_t s = cur().start;
  Expr* base = await_primary();
  if (!base) return nullptr;
  if (!is_op(Op::DoubleStar)) return base;
  ++p_;
  // The guard is taken only once "**" is seen, so a plain operand does not count toward the depth.
  DepthGuard g(*this);
  if (!g.ok) return nullptr;
  Expr* exp = factor();
  if (!exp) return nullptr;
  BinOp* n = node<BinOp>(ExprKind::BinOp, s, prev_end());
  n->op = BinOpKind::Pow;
  n->left = base;
  n->right = exp;
  return done(n);
}

// The operand is a primary with its trailers, so "await f(x).y" awaits the attribute, not the
// call. "await await x" is refused, since atom() accepts no "await" keyword.
Expr* Parser::await_primary() {
  if (is_kw("await")) {
    std::uint32_t s = cur().start;
    ++p_;
    Expr* v = primary();
    if (!v) return nullptr;
    Unary* n = node<Unary>(ExprKind::Await, s, prev_end());
    n->value = v;
    return done(n);
  }
  return primary();
}

// Trailers take the range from the atom's first token, its opening
// parenthesis included.
Expr* Parser::primary() {
  std::uint32_t s = cur().start;
  Expr* e = atom();
  if (!e) return nullptr;
  // Each trailer wraps what came before it, so "a.b(c)[d]" ends as a Subscript over a Call over an
  // Attribute. All of them start at s: in "(a).b" the attribute begins at the parenthesis, the
  // name a one character later.
  while (true) {
    if (is_op(Op::Dot)) {
      ++p_;
      if (cur().kind != TokenKind::Name || keyword_at(0)) return fail_here("invalid syntax");
      // The node is made before the cursor moves, because its end is that of the attribute name,
      // still the current token.
      Attribute* n = node<Attribute>(ExprKind::Attribute, s, cur().end);
      n->value = e;
      n->attr = identifier(cur());
      ++p_;
      e = done(n);
    } else if (is_op(Op::LPar)) {
      e = call(e, s);
    } else if (is_op(Op::LSqb)) {
      e = subscript(e, s);
    } else {
      return e;
    }
    if (!e) return nullptr;
  }
}

// Entered on the opening bracket, with start being where the whole primary began. Empty brackets
// are refused by slice_item(), which needs an expression, a star or a colon.
Expr* Parser::subscript(Expr* value, std::uint32_t start) {
  ++p_;  // [
  Expr* index = slices();
  if (!index) return nullptr;
  if (!expect(Op::RSqb, "expected ']'")) return nullptr;
  Subscript* n = node<Subscript>(ExprKind::Subscript, start, prev_end());
  n->value = value;
  n->index = index;
  return done(n);
}

Expr* Parser::slices() {
  std::uint32_t s = cur().start;
  Expr* first = slice_item();
  if (!first) return nullptr;
  // A starred item makes a tuple even without a comma: "a[*b]" has a one-element tuple as index,
  // while "a[b]" keeps the bare expression.
  if (!is_op(Op::Comma) && first->kind != ExprKind::Starred) return first;
  std::size_t base = scratch_.size();
  scratch_.push_back(first);
  while (is_op(Op::Comma)) {
    ++p_;
    // A trailing comma still makes a tuple, so "a[1,]" differs from "a[1]".
    if (is_op(Op::RSqb)) break;
    Expr* e = slice_item();
    if (!e) return nullptr;
    scratch_.push_back(e);
  }
  return sequence(ExprKind::Tuple, s, prev_end(), base, false);
}

// Reads one item between commas: a starred expression, a plain or assignment expression, or a
// slice. What was read first turns out to be a lower bound only when a colon follows it.
Expr* Parser::slice_item() {
  if (is_op(Op::Star)) return star_expression();
  std::uint32_t s = cur().start;
  Expr* lower = nullptr;
  if (!is_op(Op::Colon)) {
    // A lone item may be an assignment expression; a slice bound may not.
    if (cur().kind == TokenKind::Name && is_op_at(1, Op::ColonEqual)) return named_expression();
    if (!starts_expression()) return fail_here("invalid syntax");
    lower = expression();
    if (!lower) return nullptr;
    if (!is_op(Op::Colon)) {
      if (is_op(Op::ColonEqual)) {
        return fail_at(lower, std::string("cannot use assignment expressions with ") + describe(lower));
      }
      return lower;
    }
  }
  // Each bound may be missing and is then null. "a[::2]" has only a step, and "a[1:]" only a lower
  // bound; the second colon may also stand with nothing behind it.
  ++p_;  // :
  Expr* upper = nullptr;
  Expr* step = nullptr;
  if (starts_expression()) {
    upper = expression();
    if (!upper) return nullptr;
  }
  if (is_op(Op::Colon)) {
    ++p_;
    if (starts_expression()) {
      step = expression();
      if (!step) return nullptr;
    }
  }
  Slice* n = node<Slice>(ExprKind::Slice, s, prev_end());
  n->lower = lower;
  n->upper = upper;
  n->step = step;
  return done(n);
}

// Reads the arguments from the opening parenthesis on. Positional and starred ones go to scratch_
// and keyword ones to kw_scratch_, as the two kinds may interleave: "f(a, k=1, *b, **c)" gives
// args a and *b, and keywords k=1 and **c. start is where the callee began, open is the
// parenthesis.
Expr* Parser::call(Expr* func, std::uint32_t start) {
  std::uint32_t open = cur().start;
  ++p_;  // (
  // Arguments of nested calls stack above these two marks, so "f(g(x), y)" does not mix x into the
  // arguments of f.
  std::size_t base = scratch_.size();
  std::size_t kbase = kw_scratch_.size();
  bool seen_keyword = false;
  bool seen_double_star = false;
  while (!is_op(Op::RPar)) {
    const Token& t = cur();
    if (is_op(Op::DoubleStar)) {
      ++p_;
      Expr* v = expression();
      if (!v) return nullptr;
      // A "**" argument is a Keyword whose arg is not set here; that is what tells it from a named
      // one.
      Keyword* k = a_.make<Keyword>();
      k->value = v;
      k->start = t.start;
      k->end = prev_end();
      kw_scratch_.push_back(k);
      seen_double_star = true;
    } else if (is_op(Op::Star)) {
      // Only "**" forbids a later star. "f(k=1, *a)" is accepted, "f(**k, *a)" is not.
      if (seen_double_star) {
        return fail_here("iterable argument unpacking follows keyword argument unpacking");
      }
      // In a call the star takes a whole expression: f(*a or b).
      ++p_;
      Expr* v = expression();
      if (!v) return nullptr;
      Unary* star = node<Unary>(ExprKind::Starred, t.start, prev_end());
      star->value = v;
      if (!done(star)) return nullptr;
      scratch_.push_back(star);
    } else if (t.kind == TokenKind::Name && is_op_at(1, Op::Equal)) {
      std::string_view name = text(t);
      if (is_python_keyword(name)) {
        return fail(std::string("cannot assign to ") + std::string(name), t.start, t.end);
      }
      p_ += 2;
      Expr* v = expression();
      if (!v) return nullptr;
      Keyword* k = a_.make<Keyword>();
      k->arg = identifier(t);
      k->value = v;
      k->start = t.start;
      k->end = prev_end();
      kw_scratch_.push_back(k);
      seen_keyword = true;
    } else {
      Expr* v = named_expression();
      if (!v) return nullptr;
      // Only a single name directly before "=" was taken as a keyword above, so "f(a.b=1)" arrives
      // here with a.b already read.
      if (is_op(Op::Equal)) {
        return fail_at(v, "expression cannot contain assignment, perhaps you meant \"==\"?");
      }
      if (is_kw("for") || is_kw("async")) {
        // Must be worked out before the generator is parsed into v; it says whether any argument
        // came earlier.
        bool alone = scratch_.size() == base && kw_scratch_.size() == kbase;
        v = comprehension(ExprKind::GeneratorExp, v, nullptr, open);
        if (!v) return nullptr;
        // A bare generator must be the only argument, with not even a trailing comma: "f(x for x
        // in y)" passes, "f(x for x in y, 1)" does not.
        if (!alone || !is_op(Op::RPar)) return fail_at(v, "Generator expression must be parenthesized");
        // The call's own parentheses count as the generator's range, so its end is moved to the
        // closing one, which stays unconsumed for the loop to end on.
        v->end = cur().end;
      } else if (seen_double_star) {
        return fail_at(v, "positional argument follows keyword argument unpacking");
      } else if (seen_keyword) {
        return fail_at(v, "positional argument follows keyword argument");
      }
      scratch_.push_back(v);
    }
    if (is_op(Op::Comma)) {
      ++p_;
      continue;
    }
    if (!is_op(Op::RPar)) return fail_here("invalid syntax. Perhaps you forgot a comma?");
  }
  ++p_;  // )
  Call* n = node<Call>(ExprKind::Call, start, prev_end());
  n->func = func;
  n->args = take(base);
  n->keywords = take_from(kw_scratch_, kbase);
  return done(n);
}

// ---- atoms ----
Expr* Parser::atom() {
  const Token& t = cur();
  switch (t.kind) {
    case TokenKind::Name: {
      std::string_view w = text(t);
      // Of the keywords, only the three constants are atoms. "not", "lambda" and "await" are
      // handled at looser levels and are refused if they reach this point, as in "-not a".
      if (keyword_at(0)) {
        ConstKind ck;
        if (w == "None") ck = ConstKind::None;
        else if (w == "True") ck = ConstKind::True;
        else if (w == "False") ck = ConstKind::False;
        else return fail_here("invalid syntax");
        Constant* c = node<Constant>(ExprKind::Constant, t.start, t.end);
        c->value_kind = ck;
        c->text = w;
        ++p_;
        return c;
      }
      Name* n = node<Name>(ExprKind::Name, t.start, t.end);
      n->id = identifier(t);
      // Leaves are returned without done(), which the nodes with children go through.
      ++p_;
      return n;
    }
    case TokenKind::Number: {
      std::string_view w = text(t);
      Constant* c = node<Constant>(ExprKind::Constant, t.start, t.end);
      c->text = w;
      // Setting bit 0x20 lower-cases an ASCII letter and leaves digits and the point as they are,
      // so one comparison covers both cases.
      char last = w.back() | 0x20;
      bool hex = w.size() > 1 && w[0] == '0' && (w[1] | 0x20) == 'x';
      // Tested first, because an imaginary literal such as "1.5e3j" may also hold a point and an
      // exponent.
      if (last == 'j') {
        c->value_kind = ConstKind::Complex;
      } else if (!hex && (w.find('.') != std::string_view::npos || w.find_first_of("eE") != std::string_view::npos)) {
        c->value_kind = ConstKind::Float;
      } else {
        c->value_kind = ConstKind::Int;
      }
      ++p_;
      return c;
    }
    case TokenKind::String:
    case TokenKind::FStringStart:
    case TokenKind::TStringStart: return strings();
    case TokenKind::Op:
      switch (t.op) {
        case Op::LPar: return paren_atom();
        case Op::LSqb: return list_atom();
        case Op::LBrace: return brace_atom();
        case Op::Ellipsis: {
          Constant* c = node<Constant>(ExprKind::Constant, t.start, t.end);
          c->value_kind = ConstKind::Ellipsis;
          c->text = "...";
          ++p_;
          return c;
        }
        default: break;
      }
      break;
    case TokenKind::Indent: return fail_here("unexpected indent");
    default: break;
  }
  return fail_here("invalid syntax");
}

// Tells apart what may stand in parentheses: the empty tuple, a yield, a generator, a grouped
// expression or a tuple. Tuples and generators take the parentheses into their range.
Expr* Parser::paren_atom() {
  std::uint32_t open = cur().start;
  ++p_;
  if (is_op(Op::RPar)) {
    ++p_;
    // The mark is the current top of the stack, so the tuple gets no elements.
    return sequence(ExprKind::Tuple, open, prev_end(), scratch_.size(), true);
  }
  if (is_kw("yield")) {
    Expr* y = yield_expr();
    if (!y) return nullptr;
    if (!expect(Op::RPar, "expected ')'")) return nullptr;
    return y;
  }
  Expr* first = star_named_expression();
  if (!first) return nullptr;
  if (is_kw("for") || is_kw("async")) {
    if (first->kind == ExprKind::Starred) return fail_at(first, "iterable unpacking cannot be used in comprehension");
    Expr* g = comprehension(ExprKind::GeneratorExp, first, nullptr, open);
    if (!g) return nullptr;
    if (!expect(Op::RPar, "expected ')'")) return nullptr;
    g->end = prev_end();
    return g;
  }
  if (is_op(Op::RPar)) {
    // "(*a)" is refused while "(*a,)" is a tuple, so the star can be judged only after seeing what
    // follows it.
    if (first->kind == ExprKind::Starred) return fail_at(first, "cannot use starred expression here");
    ++p_;
    // Grouping makes no node: "(a)" returns a itself, with the range it has without the
    // parentheses.
    return first;
  }
  if (!is_op(Op::Comma)) return fail_here("invalid syntax. Perhaps you forgot a comma?");
  // Taking the mark after the first element is fine, since anything that element pushed has been
  // taken off again.
  std::size_t base = scratch_.size();
  scratch_.push_back(first);
  if (!element_list(Op::RPar)) return nullptr;
  return sequence(ExprKind::Tuple, open, prev_end(), base, true);
}

// After a first element and at a comma: the rest of a display up to `close`.
bool Parser::element_list(Op close) {
  while (is_op(Op::Comma)) {
    ++p_;
    if (is_op(close)) break;
    Expr* e = star_named_expression();
    if (!e) return false;
    scratch_.push_back(e);
  }
  if (!is_op(close)) {
    fail_here("invalid syntax. Perhaps you forgot a comma?");
    return false;
  }
  // The closing bracket is consumed here, so that callers can use prev_end() as the end of the
  // display.
  ++p_;
  return true;
}

Expr* Parser::list_atom() {
  std::uint32_t open = cur().start;
  ++p_;
  std::size_t base = scratch_.size();
  // The empty list is settled first, because the element parser would report "]" as invalid
  // syntax.
  if (is_op(Op::RSqb)) {
    ++p_;
    return sequence(ExprKind::List, open, prev_end(), base, false);
  }
  Expr* first = star_named_expression();
  if (!first) return nullptr;
  return display_rest(first, open, base, Op::RSqb, "expected ']'", ExprKind::List, ExprKind::ListComp);
}

// The shared tail of list and set displays, entered after the first element, which is not on the
// scratch stack yet. A "for" or "async" makes a comprehension of it; otherwise it is pushed and
// the remaining elements follow. base must be the mark taken before that push.
Expr* Parser::display_rest(Expr* first, std::uint32_t open, std::size_t base, Op close, const char* expected,
                           ExprKind display, ExprKind comprehension_kind) {
  if (is_kw("for") || is_kw("async")) {
    if (first->kind == ExprKind::Starred) return fail_at(first, "iterable unpacking cannot be used in comprehension");
    Expr* c = comprehension(comprehension_kind, first, nullptr, open);
    if (!c) return nullptr;
    if (!expect(close, expected)) return nullptr;
    // comprehension() ends its node at the last clause, so the end is moved past the closing
    // bracket here.
    c->end = prev_end();
    return c;
  }
  scratch_.push_back(first);
  if (is_op(close)) {
    ++p_;
  } else if (!element_list(close)) {
    return nullptr;
  }
  return sequence(display, open, prev_end(), base, false);
}

// Dict and set share the brace, and only the token after the first expression decides: a colon
// makes a dict, anything else a set. Empty braces are a dict, and a leading "**" can only begin
// one.
Expr* Parser::brace_atom() {
  std::uint32_t open = cur().start;
  ++p_;
  std::size_t base = scratch_.size();
  if (is_op(Op::RBrace)) {
    ++p_;
    Dict* d = node<Dict>(ExprKind::Dict, open, prev_end());
    return d;
  }
  if (is_op(Op::DoubleStar)) return dict_rest(open, nullptr);
  // A dict key, or the first element of a set display or comprehension.
  Expr* first = nullptr;
  if (is_op(Op::Star)) {
    first = star_expression();
  } else if (cur().kind == TokenKind::Name && is_op_at(1, Op::ColonEqual)) {
    first = named_expression();
  } else {
    first = expression();
    if (first && is_op(Op::Colon)) return dict_rest(open, first);
    if (first && is_op(Op::ColonEqual)) {
      return fail_at(first, std::string("cannot use assignment expressions with ") + describe(first));
    }
  }
  if (!first) return nullptr;
  // A colon here follows a starred or assignment expression, neither of which can be a key: "{*a:
  // 1}" and "{x := 1: 2}" both fail.
  if (is_op(Op::Colon)) return fail_here("invalid syntax");
  return display_rest(first, open, base, Op::RBrace, "expected '}'", ExprKind::Set, ExprKind::SetComp);
}

// A dict display or comprehension; `key` is the first key when already read.
Expr* Parser::dict_rest(std::uint32_t open, Expr* key) {
  // Keys and values alternate on the scratch stack until the end.
  std::size_t kbase = scratch_.size();
  while (true) {
    // Holds on the first pass only, with the cursor still on the colon. A comprehension is
    // therefore possible just after the first pair, and "{a: 1, b: 2 for x in y}" fails at the
    // "for".
    if (key) {
      Expr* k = key;
      key = nullptr;
      ++p_;  // :
      Expr* v = expression();
      if (!v) return nullptr;
      if (is_kw("for") || is_kw("async")) {
        Expr* c = comprehension(ExprKind::DictComp, k, v, open);
        if (!c) return nullptr;
        if (!expect(Op::RBrace, "expected '}'")) return nullptr;
        c->end = prev_end();
        return c;
      }
      scratch_.push_back(k);
      scratch_.push_back(v);
    } else if (is_op(Op::DoubleStar)) {
      ++p_;
      Expr* v = bitwise_or();
      if (!v) return nullptr;
      // A null key marks an unpacked mapping and keeps the stack in pairs.
      scratch_.push_back(nullptr);
      scratch_.push_back(v);
    } else {
      Expr* k = expression();
      if (!k) return nullptr;
      if (!expect(Op::Colon, "':' expected after dictionary key")) return nullptr;
      Expr* v = expression();
      if (!v) return nullptr;
      scratch_.push_back(k);
      scratch_.push_back(v);
    }
    if (is_op(Op::Comma)) {
      ++p_;
      if (is_op(Op::RBrace)) break;
      continue;
    }
    if (is_op(Op::RBrace)) break;
    return fail_here("invalid syntax. Perhaps you forgot a comma?");
  }
  ++p_;
  Dict* d = node<Dict>(ExprKind::Dict, open, prev_end());
  // Two stack slots make one item. "{a: 1, **b}" leaves a, 1, null, b on the stack, which gives
  // two items with keys a, null and values 1, b.
  std::uint32_t items = static_cast<std::uint32_t>((scratch_.size() - kbase) / 2);
  d->keys = ExprList{a_.array<Expr*>(items), items};
  d->values = ExprList{a_.array<Expr*>(items), items};
  for (std::uint32_t i = 0; i < items; ++i) {
    d->keys.data[i] = scratch_[kbase + 2 * i];
    d->values.data[i] = scratch_[kbase + 2 * i + 1];
  }
  scratch_.resize(kbase);
  return done(d);
}

// Reads the clauses that follow an element already parsed by the caller; value is null except for
// a dict comprehension. The node's end is provisional, as callers extend it over the closing
// bracket.
Expr* Parser::comprehension(ExprKind kind, Expr* elt, Expr* value, std::uint32_t start) {
  std::size_t cbase = comp_scratch_.size();
  while (is_kw("for") || (is_kw("async") && is_kw_at(1, "for"))) {
    bool is_async = is_kw("async");
    if (is_async) ++p_;
    ++p_;  // for
    Expr* target = target_list();
    if (!target) return nullptr;
    if (!is_kw("in")) return fail_here("expected 'in'");
    ++p_;
    // The iterable is a disjunction and not a full expression, so that in "x for x in a if b" the
    // "if" begins a filter instead of a conditional. The filters are read the same way, which lets
    // several follow one another.
    Expr* iter = disjunction();
    if (!iter) return nullptr;
    // Taken anew for each clause, so that every filter stays with its own "for".
    std::size_t ibase = scratch_.size();
    while (is_kw("if")) {
      ++p_;
      Expr* c = disjunction();
      if (!c) return nullptr;
      scratch_.push_back(c);
    }
    Comprehension* g = a_.make<Comprehension>();
    g->target = target;
    g->iter = iter;
    g->ifs = take(ibase);
    g->is_async = is_async;
    comp_scratch_.push_back(g);
  }
  // Reached with no clause when "async" is not followed by "for".
  if (comp_scratch_.size() == cbase) return fail_here("invalid syntax");
  Comp* c = node<Comp>(kind, start, prev_end());
  c->elt = elt;
  c->value = value;
  c->generators = take_from(comp_scratch_, cbase);
  return done(c);
}

// star_targets of a `for` clause.
Expr* Parser::target_list() {
  std::uint32_t s = cur().start;
  Expr* first = star_target();
  if (!first) return nullptr;
  if (!is_op(Op::Comma)) return first;
  std::size_t base = scratch_.size();
  scratch_.push_back(first);
  while (is_op(Op::Comma)) {
    ++p_;
    // "for x, in y" has a trailing comma and unpacks into a one-element tuple.
    if (is_kw("in")) break;
    Expr* e = star_target();
    if (!e) return nullptr;
    scratch_.push_back(e);
  }
  return sequence(ExprKind::Tuple, s, prev_end(), base, false);
}

// Reads a target as a primary, which stops before "in"; a full expression would swallow "x in xs"
// as a comparison. A primary also admits things that cannot be assigned to, so check_target()
// sorts those out afterwards.
Expr* Parser::star_target() {
  if (is_op(Op::Star)) {
    std::uint32_t s = cur().start;
    ++p_;
    // Two separate stars, as in "* *a"; without this test the call below would accept them as
    // nested.
    if (is_op(Op::Star)) return fail_here("invalid syntax");
    Expr* v = star_target();
    if (!v) return nullptr;
    Unary* n = node<Unary>(ExprKind::Starred, s, prev_end());
    n->value = v;
    return done(n);
  }
  if (is_kw("await")) return fail_here("cannot assign to await expression");
  Expr* e = primary();
  if (!e) return nullptr;
  if (!check_target(e)) return nullptr;
  return e;
}

// Accepts names, attributes and subscripts, and looks inside stars, tuples and lists. The error is
// set on the innermost offender: for "(a, 1)" it points at the 1 and calls it a literal. On false
// the error has already been recorded.
bool Parser::check_target(Expr* e) {
  switch (e->kind) {
    case ExprKind::Name:
    case ExprKind::Attribute:
    case ExprKind::Subscript: return true;
    case ExprKind::Starred: return check_target(as<Unary>(e)->value);
    case ExprKind::Tuple:
    case ExprKind::List:
      for (Expr* c : as<Sequence>(e)->elts) {
        if (!check_target(c)) return false;
      }
      return true;
    default: fail_at(e, std::string("cannot assign to ") + describe(e)); return false;
  }
}

// Supplies the noun that completes messages such as "cannot assign to ". Kinds without a case,
// such as BinOp and BoolOp, are called just "expression".
const char* Parser::describe(const Expr* e) {
  switch (e->kind) {
    case ExprKind::Call: return "function call";
    case ExprKind::Constant: {
      ConstKind k = as<Constant>(e)->value_kind;
      if (k == ConstKind::True) return "True";
      if (k == ConstKind::False) return "False";
      if (k == ConstKind::None) return "None";
      if (k == ConstKind::Ellipsis) return "ellipsis";
      return "literal";
    }
    case ExprKind::Attribute: return "attribute";
    case ExprKind::Subscript: return "subscript";
    case ExprKind::Compare: return "comparison";
    case ExprKind::Lambda: return "lambda";
    case ExprKind::IfExp: return "conditional expression";
    case ExprKind::NamedExpr: return "named expression";
    case ExprKind::JoinedStr: return "f-string expression";
    case ExprKind::Tuple: return "tuple";
    case ExprKind::List: return "list";
    case ExprKind::Dict: return "dict literal";
    case ExprKind::Set: return "set display";
    case ExprKind::ListComp: return "list comprehension";
    case ExprKind::SetComp: return "set comprehension";
    case ExprKind::DictComp: return "dict comprehension";
    case ExprKind::GeneratorExp: return "generator expression";
    case ExprKind::Yield:
    case ExprKind::YieldFrom: return "yield expression";
    case ExprKind::Await: return "await expression";
    case ExprKind::Starred: return "starred";
    default: return "expression";
  }
}

// Handles a bare yield, a yield with a value and "yield from". "yield from" takes a single
// expression and leaves a following comma to the caller, whereas "yield a, *b" yields a tuple.
Expr* Parser::yield_expr() {
  std::uint32_t s = cur().start;
  // A bare yield ends with its keyword; e moves on only when a value follows.
  std::uint32_t e = cur().end;
  ++p_;  // yield
  if (is_kw("from")) {
    ++p_;
    Expr* v = expression();
    if (!v) return nullptr;
    Unary* n = node<Unary>(ExprKind::YieldFrom, s, prev_end());
    n->value = v;
    return done(n);
  }
  Expr* v = nullptr;
  if (starts_expression() || is_op(Op::Star)) {
    v = star_expressions();
    if (!v) return nullptr;
    e = prev_end();
  }
  Unary* n = node<Unary>(ExprKind::Yield, s, e);
  n->value = v;
  return done(n);
}

// The body is a full expression, so in "lambda: a if b else c" the conditional belongs to the
// lambda, while a comma ends it. Recursion is bounded by the guard that expression() holds while
// calling this.
Expr* Parser::lambdef() {
  std::uint32_t s = cur().start;
  ++p_;  // lambda
  Arguments* args = a_.make<Arguments>();
  if (!lambda_params(*args)) return nullptr;
  if (!expect(Op::Colon, "expected ':'")) return nullptr;
  Expr* body = expression();
  if (!body) return nullptr;
  Lambda* n = node<Lambda>(ExprKind::Lambda, s, prev_end());
  n->args = args;
  n->body = body;
  return done(n);
}

// Reads parameters up to the colon, which it leaves for lambdef(). Names gather in local lists,
// positional defaults on scratch_, and out is filled only after everything has been accepted. The
// flags record which markers have passed, as these decide where a name belongs and what may still
// follow.
bool Parser::lambda_params(Arguments& out) {
  std::vector<Arg*> positional;
  std::vector<Arg*> kwonly;
  std::size_t dbase = scratch_.size();
  std::vector<Expr*> kw_defaults;
  std::size_t posonly_count = 0;
  bool seen_slash = false, seen_star = false, seen_default = false;
  Arg* vararg = nullptr;
  Arg* kwarg = nullptr;
  auto make_arg = [&]() {
    Arg* a = a_.make<Arg>();
    a->name = identifier(cur());
    a->start = cur().start;
    a->end = cur().end;
    ++p_;
    return a;
  };
  auto is_param_name = [&]() { return cur().kind == TokenKind::Name && !keyword_at(0); };
  while (!is_op(Op::Colon)) {
    // After "**k" only a trailing comma and the colon are allowed.
    if (kwarg) {
      fail_here("arguments cannot follow var-keyword argument");
      return false;
    }
    if (is_op(Op::Slash)) {
      if (seen_slash) return fail_here("/ may appear only once"), false;
      if (seen_star) return fail_here("/ must be ahead of *"), false;
      if (positional.empty()) return fail_here("at least one argument must precede /"), false;
      seen_slash = true;
      // The slash acts on what precedes it: in "lambda a, b, /, c: 0" the count is 2, so a and b
      // become positional-only and c an ordinary argument.
      posonly_count = positional.size();
      ++p_;
    } else if (is_op(Op::Star)) {
      if (seen_star) return fail_here("* argument may appear only once"), false;
      // Set for a bare star and for "*args" alike; names after either one are keyword-only.
      seen_star = true;
      ++p_;
      if (is_param_name()) {
        vararg = make_arg();
        if (is_op(Op::Equal)) return fail_here("var-positional argument cannot have default value"), false;
      } else if (is_op(Op::Colon) || (is_op(Op::Comma) && is_op_at(1, Op::Colon))) {
        return fail_here("named arguments must follow bare *"), false;
      }
    } else if (is_op(Op::DoubleStar)) {
      ++p_;
      if (!is_param_name()) return fail_here("invalid syntax"), false;
      kwarg = make_arg();
      if (is_op(Op::Equal)) return fail_here("var-keyword argument cannot have default value"), false;
    } else if (is_param_name()) {
      Arg* a = make_arg();
      Expr* def = nullptr;
      if (is_op(Op::Equal)) {
        ++p_;
        def = expression();
        if (!def) return false;
      }
      if (seen_star) {
        kwonly.push_back(a);
        // Pushed even when null, so that kw_defaults stays parallel to kwonly; keyword-only
        // parameters may have defaults in any order.
        kw_defaults.push_back(def);
      } else {
        if (def) {
          seen_default = true;
          scratch_.push_back(def);
        } else if (seen_default) {
          fail(std::string("parameter without a default follows parameter with a default"), a->start, a->end);
          return false;
        }
        positional.push_back(a);
      }
    } else {
      fail_here("invalid syntax");
      return false;
    }
    if (is_op(Op::Comma)) {
      ++p_;
      continue;
    }
    if (!is_op(Op::Colon)) {
      fail_here("expected ':'");
      return false;
    }
  }
  // Catches a bare star followed only by "**k", which the check inside the loop lets through.
  if (seen_star && !vararg && kwonly.empty()) {
    fail_here("named arguments must follow bare *");
    return false;
  }
  auto to_list = [&](Arg* const* b, Arg* const* e) {
    List<Arg> l;
    l.size = static_cast<std::uint32_t>(e - b);
    l.data = a_.array<Arg*>(l.size);
    std::copy(b, e, l.data);
    return l;
  };
  // One list is split at posonly_count; without a slash the count is 0 and every positional
  // parameter lands in args.
  out.posonly = to_list(positional.data(), positional.data() + posonly_count);
  out.args = to_list(positional.data() + posonly_count, positional.data() + positional.size());
  out.kwonly = to_list(kwonly.data(), kwonly.data() + kwonly.size());
  out.vararg = vararg;
  out.kwarg = kwarg;
  out.defaults = take(dbase);
  out.kw_defaults.size = static_cast<std::uint32_t>(kw_defaults.size());
  out.kw_defaults.data = a_.array<Expr*>(kw_defaults.size());
  std::copy(kw_defaults.begin(), kw_defaults.end(), out.kw_defaults.data);
  return true;
}

}  // namespace velto::pyast
