/*
 * Writes an expression tree back as Python source. generate_source runs Generator::expr on the
 * root, and expr calls itself for the children, passing down the loosest precedence that may stand
 * there bare; a node that binds more loosely puts parentheses round itself. A few forms carry
 * parentheses in every place. String values go through constant, joined and field, which settle
 * the quote and call write_escaped_body. All of it appends to one string, and some places go back
 * to a marked position to insert a space.
 */
#include "pyast/generator.h"

#include <unicode/uchar.h>

#include <cstdio>

#include "text/utf8.h"

namespace velto::pyast {

namespace {

// From loosest to tightest binding. Both the order and the neighbours matter: callers write `p +
// 1` or `kTest + 1` for the next tighter level, so kTest + 1 has to be kOr and kOr + 1 has to be
// kAnd. A new level in between changes what those sums mean.
enum Prec : int {
  kNamedExpr,
  kTuple,
  kYield,
  kTest,
  kOr,
  kAnd,
  kNot,
  kCmp,
  kBor,
  kBxor,
  kBand,
  kShift,
  kArith,
  kTerm,
  kFactor,
  kPower,
  kAwait,
  kAtom,
};

int binop_prec(BinOpKind k) {
  switch (k) {
    case BinOpKind::BitOr: return kBor;
    case BinOpKind::BitXor: return kBxor;
    case BinOpKind::BitAnd: return kBand;
    case BinOpKind::LShift:
    case BinOpKind::RShift: return kShift;
    case BinOpKind::Add:
    case BinOpKind::Sub: return kArith;
    // Pow binds tighter than a unary sign, so `-a ** b` is a USub over a Pow.
    case BinOpKind::Pow: return kPower;
    default: return kTerm;
  }
}

// Decides what a string literal shows as itself. The plain space is the only space separator let
// through; a no-break space, U+00A0, falls under U_SPACE_SEPARATOR and comes out as \xa0, so it
// can be seen in the source.
bool printable(char32_t cp) {
  if (cp == ' ') return true;
  if (cp < 0x20 || cp == 0x7F) return false;
  if (cp < 0x7F) return true;
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR: return false;
    default: return true;
  }
}

void hex_escape(std::string& out, char32_t cp) {
  char buf[16];
  if (cp < 0x100) {
    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
  } else if (cp < 0x10000) {
    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
  } else {
    std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(cp));
  }
  out += buf;
}

// Decodes one scalar of a decoded string value; lone surrogates (kept in
// their 3-byte form) come back as themselves.
int next_scalar(std::string_view s, std::size_t i, char32_t& cp) {
  int len = utf8::decode_keeping_surrogates(s, i, cp);
  if (len == 0) {
    // The length is 1 even where decoding fails, so the loops that add it move on.
    cp = static_cast<unsigned char>(s[i]);
    return 1;
  }
  return len;
}

// Body of a non-raw literal. `triple` keeps line feeds as they are;
// `braces` doubles { and } (f-string literal text).
void write_escaped_body(std::string_view v, char q, bool triple, bool bytes, bool braces, std::string& out) {
  for (std::size_t i = 0; i < v.size();) {
    char c = v[i];
    if (bytes) {
      unsigned char b = static_cast<unsigned char>(c);
      ++i;
      if (c == '\\') out += "\\\\";
      else if (c == q) {
        out += '\\';
        out += c;
      } else if (c == '\n') out += triple ? "\n" : "\\n";
      else if (c == '\r') out += "\\r";
      else if (c == '\t') out += "\\t";
      else if (b < 0x20 || b >= 0x7F) hex_escape(out, b);
      else out += c;
      continue;
    }
    char32_t cp;
    int len = next_scalar(v, i, cp);
    // Comparing the first byte is enough, as the bytes of a multi-byte UTF-8 sequence are all 0x80
    // or above. The carriage return is escaped even in a triple-quoted literal, because Python
    // turns a bare one in source into a line feed.
    if (c == '\\') out += "\\\\";
    else if (c == q) {
      out += '\\';
      out += c;
    } else if (c == '\n') out += triple ? "\n" : "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (braces && (c == '{' || c == '}')) {
      // In f-string text a single brace would open or close a replacement field, so `{` is written
      // as `{{`.
      out += c;
      out += c;
    } else if (!printable(cp)) hex_escape(out, cp);
    else out.append(v.substr(i, len));
    i += len;
  }
}

bool raw_allows(std::string_view v, char q, bool triple) {
  // A backslash at the end would take the closing quote with it, even in a raw literal.
  if (!v.empty() && v.back() == '\\') return false;
  for (std::size_t i = 0; i < v.size();) {
    char c = v[i];
    if (c == q) return false;
    if ((c == '\n' || c == '\r') && !triple) return false;
    char32_t cp;
    int len = next_scalar(v, i, cp);
    if (c != '\n' && c != '\r' && !printable(cp) && !(c == '\t' && triple)) return false;
    i += len;
  }
  return true;
}

char choose_quote(std::string_view v, char own) {
  // Switches only when that saves escaping: `it's` with own as the single quote gets double
  // quotes, but a value with both kinds keeps own and has it escaped.
  char other = own == '\'' ? '"' : '\'';
  if (v.find(own) != std::string_view::npos && v.find(other) == std::string_view::npos) return other;
  return own;
}

class Generator {
 public:
  Generator(const GeneratorOptions& o, std::string& out) : o_(o), out_(out) {}

  void expr(const Expr* e, int prec) {
    switch (e->kind) {
      case ExprKind::Name: out_ += as<Name>(e)->id; return;
      case ExprKind::Constant: constant(as<Constant>(e)); return;
      case ExprKind::Attribute: {
        const Attribute* a = as<Attribute>(e);
        expr(a->value, kAtom);
        // "1 .real": a decimal integer would swallow the dot.
        if (a->value->kind == ExprKind::Constant && as<Constant>(a->value)->value_kind == ConstKind::Int &&
            as<Constant>(a->value)->text.find_first_not_of("0123456789_") == std::string_view::npos) {
          out_ += ' ';
        }
        out_ += '.';
        out_ += a->attr;
        return;
      }
      case ExprKind::Subscript: {
        const Subscript* s = as<Subscript>(e);
        expr(s->value, kAtom);
        out_ += '[';
        const Expr* idx = s->index;
        if (idx->kind == ExprKind::Tuple && !as<Sequence>(idx)->elts.empty()) {
          // Written without parentheses, `x[a, b]`, which slices inside need, as `x[(a:b, c)]` is
          // no Python. An empty tuple takes the other branch and keeps its parentheses, `x[()]`.
          items(as<Sequence>(idx)->elts, kTest, true);
        } else {
          expr(idx, kTuple);
        }
        out_ += ']';
        return;
      }
      case ExprKind::Slice: {
        const Slice* s = as<Slice>(e);
        if (s->lower) expr(s->lower, kTest);
        out_ += ':';
        if (s->upper) expr(s->upper, kTest);
        if (s->step) {
          out_ += ':';
          expr(s->step, kTest);
        }
        return;
      }
      case ExprKind::Call: {
        const Call* c = as<Call>(e);
        expr(c->func, kAtom);
        out_ += '(';
        bool first = true;
        // A lone generator argument keeps the call's own parentheses.
        if (c->args.size == 1 && c->keywords.empty() && c->args[0]->kind == ExprKind::GeneratorExp) {
          comp_body(as<Comp>(c->args[0]));
          out_ += ')';
          return;
        }
        for (const Expr* a : c->args) {
          if (!first) out_ += ", ";
          first = false;
          expr(a, kTest);
        }
        for (const Keyword* k : c->keywords) {
          if (!first) out_ += ", ";
          first = false;
          if (k->arg.empty()) {
            out_ += "**";
          } else {
            out_ += k->arg;
            out_ += '=';
          }
          expr(k->value, kTest);
        }
        out_ += ')';
        return;
      }
      case ExprKind::NamedExpr: {
        const NamedExpr* n = as<NamedExpr>(e);
        // Parentheses go on regardless of prec, as a bare `:=` is a syntax error in several
        // places, for one as the value of a keyword argument.
        open(true);
        expr(n->target, kAtom);
        out_ += " := ";
        expr(n->value, kTest);
        close(true);
        return;
      }
      case ExprKind::BoolOp: {
        const BoolOp* b = as<BoolOp>(e);
        int p = b->op == BoolOpKind::And ? kAnd : kOr;
        bool paren = prec > p;
        open(paren);
        for (std::uint32_t i = 0; i < b->values.size; ++i) {
          if (i) out_ += b->op == BoolOpKind::And ? " and " : " or ";
          // One level tighter for each value, so a nested operation of the same kind stays
          // grouped: `a and (b and c)` is not the flat node of three values. An `and` inside `or`
          // needs nothing, since kAnd is kOr + 1.
          expr(b->values[i], p + 1);
        }
        close(paren);
        return;
      }
      case ExprKind::BinOp: {
        const BinOp* b = as<BinOp>(e);
        int p = binop_prec(b->op);
        bool paren = prec > p;
        open(paren);
        bool right_assoc = b->op == BinOpKind::Pow;
        // The side on which the operator does not associate is asked for a tighter level. `a - (b
        // - c)` keeps its parentheses and `(a - b) - c` comes out as `a - b - c`; for Pow it is
        // the left side, so `(a ** b) ** c` keeps them.
        expr(b->left, right_assoc ? p + 1 : p);
        out_ += ' ';
        out_ += binop_text(b->op);
        out_ += ' ';
        // kFactor, looser than Pow itself, lets a sign stand bare in the exponent: `a ** -b`.
        expr(b->right, right_assoc ? kFactor : p + 1);
        close(paren);
        return;
      }
      case ExprKind::UnaryOp: {
        const UnaryOp* u = as<UnaryOp>(e);
        int p = u->op == UnaryOpKind::Not ? kNot : kFactor;
        bool paren = prec > p;
        open(paren);
        switch (u->op) {
          case UnaryOpKind::Not: out_ += "not "; break;
          case UnaryOpKind::Invert: out_ += '~'; break;
          case UnaryOpKind::UAdd: out_ += '+'; break;
          case UnaryOpKind::USub: out_ += '-'; break;
        }
        expr(u->operand, p);
        close(paren);
        return;
      }
      case ExprKind::Lambda: {
        const Lambda* l = as<Lambda>(e);
        bool paren = prec > kTest;
        open(paren);
        out_ += "lambda";
        std::size_t mark = out_.size();
        arguments(*l->args);
        // Inserted afterwards, since the written text shows whether there were parameters: `lambda
        // x: x`, but `lambda: 0`.
        if (out_.size() > mark) out_.insert(mark, 1, ' ');
        out_ += ": ";
        expr(l->body, kTest);
        close(paren);
        return;
      }
      case ExprKind::IfExp: {
        const IfExp* i = as<IfExp>(e);
        bool paren = prec > kTest;
        open(paren);
        // Body and test must bind tighter than a conditional, but the last part may be one, so `a
        // if b else c if d else e` needs no parentheses.
        expr(i->body, kTest + 1);
        out_ += " if ";
        expr(i->test, kTest + 1);
        out_ += " else ";
        expr(i->orelse, kTest);
        close(paren);
        return;
      }
      case ExprKind::Dict: {
        const Dict* d = as<Dict>(e);
        out_ += '{';
        for (std::uint32_t i = 0; i < d->values.size; ++i) {
          if (i) out_ += ", ";
          if (d->keys[i]) {
            expr(d->keys[i], kTest);
            out_ += ": ";
            expr(d->values[i], kTest);
          } else {
            out_ += "**";
            expr(d->values[i], kBor);
          }
        }
        out_ += '}';
        return;
      }
      case ExprKind::Set: {
        const Sequence* s = as<Sequence>(e);
        if (s->elts.empty()) {
          // `{}` would be an empty dict; unpacking an empty tuple inside the braces makes a set
          // with no elements.
          out_ += "{*()}";
          return;
        }
        out_ += '{';
        items(s->elts, kTest, false);
        out_ += '}';
        return;
      }
      case ExprKind::List:
        out_ += '[';
        items(as<Sequence>(e)->elts, kTest, false);
        out_ += ']';
        return;
      case ExprKind::Tuple: {
        const Sequence* s = as<Sequence>(e);
        // A starred element needs the parentheses even outermost: "*a, b"
        // alone is no expression.
        bool starred = false;
        for (const Expr* el : s->elts) starred |= el->kind == ExprKind::Starred;
        bool paren = s->elts.empty() || prec > kTuple || (starred && prec == kNamedExpr);
        open(paren);
        items(s->elts, kTest, true);
        close(paren);
        return;
      }
      case ExprKind::ListComp:
      case ExprKind::SetComp:
      case ExprKind::DictComp:
      case ExprKind::GeneratorExp: {
        const Comp* c = as<Comp>(e);
        out_ += e->kind == ExprKind::ListComp ? '[' : e->kind == ExprKind::GeneratorExp ? '(' : '{';
        comp_body(c);
        out_ += e->kind == ExprKind::ListComp ? ']' : e->kind == ExprKind::GeneratorExp ? ')' : '}';
        return;
      }
      case ExprKind::Await: {
        bool paren = prec > kAwait;
        open(paren);
        out_ += "await ";
        expr(as<Unary>(e)->value, kAtom);
        close(paren);
        return;
      }
      case ExprKind::Yield:
      case ExprKind::YieldFrom: {
        out_ += '(';
        out_ += e->kind == ExprKind::Yield ? "yield" : "yield from";
        if (as<Unary>(e)->value) {
          out_ += ' ';
          expr(as<Unary>(e)->value, e->kind == ExprKind::Yield ? kTuple : kTest);
        }
        out_ += ')';
        return;
      }
      case ExprKind::Compare: {
        const Compare* c = as<Compare>(e);
        bool paren = prec > kCmp;
        open(paren);
        // A comparison inside a comparison must stay grouped: `(a < b) < c` is not the chain `a <
        // b < c`.
        expr(c->left, kCmp + 1);
        for (std::uint32_t i = 0; i < c->comparators.size; ++i) {
          out_ += ' ';
          out_ += cmpop_text(c->ops[i]);
          out_ += ' ';
          expr(c->comparators[i], kCmp + 1);
        }
        close(paren);
        return;
      }
      case ExprKind::Starred:
        out_ += '*';
        expr(as<Unary>(e)->value, kBor);
        return;
      case ExprKind::JoinedStr:
      case ExprKind::TemplateStr: joined(as<JoinedStr>(e)); return;
      case ExprKind::FormattedValue:
      case ExprKind::Interpolation: field(as<FormattedValue>(e)); return;
    }
  }

 private:
  const GeneratorOptions& o_;
  std::string& out_;

  void open(bool p) {
    if (p) out_ += '(';
  }
  void close(bool p) {
    if (p) out_ += ')';
  }

  void items(const ExprList& l, int prec, bool tuple) {
    for (std::uint32_t i = 0; i < l.size; ++i) {
      if (i) out_ += ", ";
      expr(l[i], prec);
    }
    // Without the comma `(a,)` would turn into a grouped a.
    if (tuple && l.size == 1) out_ += ',';
  }

  void comp_body(const Comp* c) {
    expr(c->elt, kTest);
    if (c->kind == ExprKind::DictComp) {
      out_ += ": ";
      expr(c->value, kTest);
    }
    for (const Comprehension* g : c->generators) {
      out_ += g->is_async ? " async for " : " for ";
      const Expr* t = g->target;
      if (t->kind == ExprKind::Tuple && !as<Sequence>(t)->elts.empty()) {
        items(as<Sequence>(t)->elts, kTest, true);
      } else {
        expr(t, kTuple);
      }
      out_ += " in ";
      // kTest + 1 keeps a conditional in parentheses: in `for x in a if b else c` the `if` would
      // be read as the start of a filter.
      expr(g->iter, kTest + 1);
      for (const Expr* cond : g->ifs) {
        out_ += " if ";
        expr(cond, kTest + 1);
      }
    }
  }

  void arguments(const Arguments& a) {
    bool first = true;
    auto sep = [&]() {
      if (!first) out_ += ", ";
      first = false;
    };
    std::uint32_t npos = a.posonly.size + a.args.size;
    std::uint32_t ndef = a.defaults.size;
    for (std::uint32_t i = 0; i < npos; ++i) {
      const Arg* arg = i < a.posonly.size ? a.posonly[i] : a.args[i - a.posonly.size];
      sep();
      out_ += arg->name;
      // The defaults belong to the last ndef positional parameters. With a positional-only, b and
      // c ordinary and two defaults, npos is 3: a has 0 + 2 < 3 and gets none, b takes defaults[0]
      // and c takes defaults[1].
      if (i + ndef >= npos) {
        out_ += '=';
        expr(a.defaults[i + ndef - npos], kTest);
      }
      if (i + 1 == a.posonly.size) out_ += ", /";
    }
    if (a.vararg || a.kwonly.size) {
      sep();
      out_ += '*';
      if (a.vararg) out_ += a.vararg->name;
    }
    for (std::uint32_t i = 0; i < a.kwonly.size; ++i) {
      sep();
      out_ += a.kwonly[i]->name;
      if (i < a.kw_defaults.size && a.kw_defaults[i]) {
        out_ += '=';
        expr(a.kw_defaults[i], kTest);
      }
    }
    if (a.kwarg) {
      sep();
      out_ += "**";
      out_ += a.kwarg->name;
    }
  }

  void constant(const Constant* c) {
    switch (c->value_kind) {
      case ConstKind::None: out_ += "None"; return;
      case ConstKind::True: out_ += "True"; return;
      case ConstKind::False: out_ += "False"; return;
      case ConstKind::Ellipsis: out_ += "..."; return;
      case ConstKind::Int:
      case ConstKind::Float:
      case ConstKind::Complex: out_ += c->text; return;
      case ConstKind::Str:
      case ConstKind::Bytes: break;
    }
    bool bytes = c->value_kind == ConstKind::Bytes;
    std::string_view v = c->text;
    if (c->built) {
      if (bytes) out_ += 'b';
      // A preferred quote is used here whatever the value holds and is escaped inside where
      // needed; 0 means no preference.
      char q = o_.preferred_quote ? o_.preferred_quote : choose_quote(v, '\'');
      out_ += q;
      write_escaped_body(v, q, false, bytes, false, out_);
      out_ += q;
      return;
    }
    const StringStyle& st = c->style;
    char own = o_.preferred_quote ? o_.preferred_quote : st.quote;
    std::string qs(st.triple ? 3 : 1, own);
    // A raw literal stays raw only while its value fits between the chosen quotes unescaped;
    // otherwise it goes on to the escaped form below, which has no r prefix.
    if (st.raw && raw_allows(v, own, st.triple)) {
      if (st.u_prefix) out_ += st.upper_prefix ? 'U' : 'u';
      if (bytes) out_ += st.upper_prefix ? 'B' : 'b';
      out_ += st.upper_prefix ? 'R' : 'r';
      out_ += qs;
      out_ += v;
      out_ += qs;
      return;
    }
    if (st.u_prefix) out_ += st.upper_prefix ? 'U' : 'u';
    if (bytes) out_ += st.upper_prefix ? 'B' : 'b';
    // A triple-quoted literal keeps its quote; any other may still swap even a preferred quote
    // when that avoids an escape.
    char q = st.triple ? own : choose_quote(v, own);
    qs.assign(st.triple ? 3 : 1, q);
    out_ += qs;
    write_escaped_body(v, q, st.triple, bytes, false, out_);
    out_ += qs;
  }

  void joined(const JoinedStr* j) {
    out_ += j->kind == ExprKind::TemplateStr ? 't' : 'f';
    // Fixed whatever the options say; field passes the same character for the text of a format
    // spec, and the two must agree.
    char q = '"';
    out_ += q;
    for (const Expr* v : j->values) {
      if (v->kind == ExprKind::Constant) {
        write_escaped_body(as<Constant>(v)->text, q, false, false, true, out_);
      } else {
        field(as<FormattedValue>(v));
      }
    }
    out_ += q;
  }

  void field(const FormattedValue* f) {
    out_ += '{';
    std::size_t mark = out_.size();
    // kTest + 1 forces parentheses round a lambda or a conditional; a lambda's colon would
    // otherwise be read as the start of the format spec.
    expr(f->value, kTest + 1);
    // A dict, set or their comprehension begins with a brace, and `{{` would be an escaped brace
    // rather than a field, so a space goes between: `{ {1: 2}}`.
    if (out_.size() > mark && out_[mark] == '{') out_.insert(mark, 1, ' ');
    if (!f->debug_text.empty()) out_ += '=';
    if (f->conversion >= 0) {
      out_ += '!';
      out_ += static_cast<char>(f->conversion);
    }
    if (f->format_spec) {
      out_ += ':';
      for (const Expr* v : f->format_spec->values) {
        if (v->kind == ExprKind::Constant) {
          write_escaped_body(as<Constant>(v)->text, '"', false, false, true, out_);
        } else {
          field(as<FormattedValue>(v));
        }
      }
    }
    out_ += '}';
  }
};

}  // namespace

// Appends to out without clearing it, in single quotes unless the value holds those and no double
// ones.
void write_repr_string(std::string_view value, std::string& out) {
  char q = choose_quote(value, '\'');
  out += q;
  write_escaped_body(value, q, false, false, false, out);
  out += q;
}

void generate_source(const Expr* e, const GeneratorOptions& options, std::string& out) {
  Generator g(options, out);
  // kNamedExpr is the loosest level, so nothing at the root is parenthesized just for its
  // precedence.
  g.expr(e, kNamedExpr);
}

std::string generate_source(const Expr* e, const GeneratorOptions& options) {
  std::string out;
  generate_source(e, options, out);
  return out;
}

}  // namespace velto::pyast
