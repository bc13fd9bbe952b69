/*
 * Renders an expression tree as nested text for reading, one block with kind, range and fields per
 * node. debug_dump makes the string and a Dumper that appends to it; expr writes the head of a
 * node and comes back to itself through field and list for the children. These helpers write their
 * own leading comma, so the fields of a node come out in the order of the calls in its case.
 * Unlike the comparable form, the text keeps positions and shows empty slots.
 */
#include "pyast/debug_dump.h"

#include <cstdio>

#include "text/utf8.h"

namespace velto::pyast {

namespace {

class Dumper {
 public:
  Dumper(std::string& out, std::uint32_t shift) : out_(out), shift_(shift) {}

  void expr(const Expr* e) {
    // An empty slot prints as None, which keeps lists aligned: `{**a}` shows one None among the
    // keys beside its one value.
    if (!e) {
      out_ += "None";
      return;
    }
    out_ += expr_kind_name(e->kind);
    out_ += " { range: ";
    // The shift is unsigned, so the comparison comes before the subtraction: with a shift of 5 an
    // offset of 12 gives 7, and one of 3 gives 0 rather than wrapping round to a huge number.
    out_ += std::to_string(e->start > shift_ ? e->start - shift_ : 0);
    out_ += "..";
    out_ += std::to_string(e->end > shift_ ? e->end - shift_ : 0);
    switch (e->kind) {
      case ExprKind::Name: str("id", as<Name>(e)->id); break;
      case ExprKind::Constant: constant(as<Constant>(e)); break;
      case ExprKind::Attribute:
        field("value", as<Attribute>(e)->value);
        str("attr", as<Attribute>(e)->attr);
        break;
      case ExprKind::Subscript:
        field("value", as<Subscript>(e)->value);
        field("slice", as<Subscript>(e)->index);
        break;
      case ExprKind::Slice:
        field("lower", as<Slice>(e)->lower);
        field("upper", as<Slice>(e)->upper);
        field("step", as<Slice>(e)->step);
        break;
      case ExprKind::Call: {
        const Call* c = as<Call>(e);
        field("func", c->func);
        list("args", c->args);
        out_ += ", keywords: [";
        for (std::uint32_t i = 0; i < c->keywords.size; ++i) {
          if (i) out_ += ", ";
          out_ += "Keyword { arg: ";
          // An empty name marks a `**` argument, as in `f(**d)`.
          if (c->keywords[i]->arg.empty()) out_ += "None";
          else quoted(c->keywords[i]->arg);
          out_ += ", value: ";
          expr(c->keywords[i]->value);
          out_ += " }";
        }
        out_ += ']';
        break;
      }
      case ExprKind::NamedExpr:
        field("target", as<NamedExpr>(e)->target);
        field("value", as<NamedExpr>(e)->value);
        break;
      case ExprKind::BoolOp:
        word("op", as<BoolOp>(e)->op == BoolOpKind::And ? "And" : "Or");
        list("values", as<BoolOp>(e)->values);
        break;
      case ExprKind::BinOp:
        field("left", as<BinOp>(e)->left);
        word("op", binop_name(as<BinOp>(e)->op));
        field("right", as<BinOp>(e)->right);
        break;
      case ExprKind::UnaryOp:
        word("op", unaryop_name(as<UnaryOp>(e)->op));
        field("operand", as<UnaryOp>(e)->operand);
        break;
      case ExprKind::Lambda: {
        const Arguments* a = as<Lambda>(e)->args;
        // The first field is written by hand, since the helpers begin with a comma that would then
        // follow the brace; the same goes for Keyword and Comprehension.
        out_ += ", args: Arguments { posonlyargs: ";
        args(a->posonly);
        out_ += ", args: ";
        args(a->args);
        out_ += ", vararg: ";
        arg(a->vararg);
        out_ += ", kwonlyargs: ";
        args(a->kwonly);
        // The entries go by position with kwonlyargs, None where a parameter has no default:
        // `lambda *, a, b=1: a` gives None, then the constant.
        list("kw_defaults", a->kw_defaults);
        out_ += ", kwarg: ";
        arg(a->kwarg);
        // These belong to the last positional parameters, counted across posonlyargs and args:
        // with two parameters and one default, the default is the second one's.
        list("defaults", a->defaults);
        out_ += " }";
        field("body", as<Lambda>(e)->body);
        break;
      }
      case ExprKind::IfExp:
        field("test", as<IfExp>(e)->test);
        field("body", as<IfExp>(e)->body);
        field("orelse", as<IfExp>(e)->orelse);
        break;
      case ExprKind::Dict:
        list("keys", as<Dict>(e)->keys);
        list("values", as<Dict>(e)->values);
        break;
      case ExprKind::Set:
      case ExprKind::List:
      case ExprKind::Tuple: list("elts", as<Sequence>(e)->elts); break;
      case ExprKind::ListComp:
      case ExprKind::SetComp:
      case ExprKind::GeneratorExp:
      case ExprKind::DictComp: {
        const Comp* c = as<Comp>(e);
        field(e->kind == ExprKind::DictComp ? "key" : "elt", c->elt);
        // Asked for only here, as field would print `value: None` for the other comprehensions.
        if (e->kind == ExprKind::DictComp) field("value", c->value);
        out_ += ", generators: [";
        for (std::uint32_t i = 0; i < c->generators.size; ++i) {
          const Comprehension* g = c->generators[i];
          if (i) out_ += ", ";
          out_ += "Comprehension { target: ";
          expr(g->target);
          field("iter", g->iter);
          list("ifs", g->ifs);
          out_ += g->is_async ? ", is_async: true }" : ", is_async: false }";
        }
        out_ += ']';
        break;
      }
      case ExprKind::Await:
      case ExprKind::Yield:
      case ExprKind::YieldFrom:
      case ExprKind::Starred: field("value", as<Unary>(e)->value); break;
      case ExprKind::Compare: {
        const Compare* c = as<Compare>(e);
        field("left", c->left);
        out_ += ", ops: [";
        // ops is read by the count of the comparators: `a < b < c` has the left side a, two
        // operators and the comparators b and c.
        for (std::uint32_t i = 0; i < c->comparators.size; ++i) {
          if (i) out_ += ", ";
          out_ += cmpop_name(c->ops[i]);
        }
        out_ += ']';
        list("comparators", c->comparators);
        break;
      }
      case ExprKind::JoinedStr:
      case ExprKind::TemplateStr: list("values", as<JoinedStr>(e)->values); break;
      case ExprKind::FormattedValue:
      case ExprKind::Interpolation: {
        const FormattedValue* f = as<FormattedValue>(e);
        field("value", f->value);
        out_ += ", conversion: ";
        // Printed as a number: the character code of the conversion, 114 for `!r`, or a negative
        // value when there is none.
        out_ += std::to_string(f->conversion);
        field("format_spec", f->format_spec);
        break;
      }
    }
    out_ += " }";
  }

 private:
  // Borrowed from debug_dump, which declares the string before the Dumper, so it lives longer.
  std::string& out_;
  std::uint32_t shift_;

  void field(const char* name, const Expr* e) {
    out_ += ", ";
    out_ += name;
    out_ += ": ";
    expr(e);
  }
  void word(const char* name, std::string_view w) {
    out_ += ", ";
    out_ += name;
    out_ += ": ";
    out_ += w;
  }
  void str(const char* name, std::string_view s) {
    out_ += ", ";
    out_ += name;
    out_ += ": ";
    quoted(s);
  }
  void list(const char* name, const ExprList& l) {
    out_ += ", ";
    out_ += name;
    out_ += ": [";
    for (std::uint32_t i = 0; i < l.size; ++i) {
      if (i) out_ += ", ";
      expr(l[i]);
    }
    out_ += ']';
  }
  void arg(const Arg* a) {
    if (!a) {
      out_ += "None";
      return;
    }
    out_ += "Arg { arg: ";
    quoted(a->name);
    out_ += " }";
  }
  void args(const List<Arg>& l) {
    out_ += '[';
    for (std::uint32_t i = 0; i < l.size; ++i) {
      if (i) out_ += ", ";
      arg(l[i]);
    }
    out_ += ']';
  }
  // A message must stay valid UTF-8: a bytes value's bytes past ASCII and a
  // string's lone surrogates (kept in their 3-byte form) are escaped.
  void quoted(std::string_view s, bool bytes = false) {
    out_ += '"';
    for (std::size_t i = 0; i < s.size();) {
      char c = s[i];
      unsigned char u = static_cast<unsigned char>(c);
      char buf[16];
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += c;
      } else if (c == '\n') {
        out_ += "\\n";
      } else if (c == '\r') {
        out_ += "\\r";
      } else if (c == '\t') {
        out_ += "\\t";
      } else if (u < 0x20 || u == 0x7F) {
        std::snprintf(buf, sizeof buf, "\\u{%x}", u);
        out_ += buf;
      } else if (u >= 0x80 && bytes) {
        // Bytes have to be dealt with before the decoding below: two in a row such as C3 A9 are
        // two values, not the one letter they would spell in UTF-8.
        std::snprintf(buf, sizeof buf, "\\x%02x", u);
        out_ += buf;
      } else if (u >= 0x80) {
        char32_t cp = 0;
        int len = utf8::decode_keeping_surrogates(s, i, cp);
        if (len == 0) {
          // Nothing decodable starts at this byte, so it is escaped alone and the length set to 1;
          // a length of 0 would keep the loop in place.
          std::snprintf(buf, sizeof buf, "\\x%02x", u);
          out_ += buf;
          len = 1;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
          out_ += buf;
        } else {
          out_.append(s.substr(i, static_cast<std::size_t>(len)));
        }
        // The whole sequence is stepped over here, and continue avoids the ++i meant for single
        // bytes.
        i += static_cast<std::size_t>(len);
        continue;
      } else {
        out_ += c;
      }
      ++i;
    }
    out_ += '"';
  }
  void constant(const Constant* c) {
    out_ += ", value: ";
    switch (c->value_kind) {
      case ConstKind::None: out_ += "None"; break;
      case ConstKind::True: out_ += "Bool(true)"; break;
      case ConstKind::False: out_ += "Bool(false)"; break;
      case ConstKind::Ellipsis: out_ += "Ellipsis"; break;
      case ConstKind::Int:
        // Numbers keep the text of the node: unlike in the comparable form they are not
        // normalized.
        out_ += "Int(";
        out_ += c->text;
        out_ += ')';
        break;
      case ConstKind::Float:
        out_ += "Float(";
        out_ += c->text;
        out_ += ')';
        break;
      case ConstKind::Complex:
        out_ += "Complex(";
        out_ += c->text;
        out_ += ')';
        break;
      case ConstKind::Str:
        out_ += "Str(";
        quoted(c->text);
        out_ += ')';
        break;
      case ConstKind::Bytes:
        out_ += "Bytes(";
        // The flag picks the bytewise escapes; the string case above leaves it false.
        quoted(c->text, true);
        out_ += ')';
        break;
    }
  }
};

}  // namespace

std::string debug_dump(const Expr* e, std::uint32_t shift) {
  std::string out;
  Dumper d(out, shift);
  d.expr(e);
  return out;
}

}  // namespace velto::pyast
