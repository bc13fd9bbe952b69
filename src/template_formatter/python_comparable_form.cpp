/*
 * Writes an expression tree as one line of text, so that two trees can be compared as plain
 * strings. comparable_form_text walks the nodes parent first; for each one node_head writes the
 * kind and, in braces, what the children alone would not tell, and the children follow in
 * parentheses. Names and literal texts go through quoted, so nothing in them can pass for the
 * braces, brackets and commas that carry the structure. Number literals go through
 * canonical_number before that, which takes their spelling out of the comparison.
 */
#include "template_formatter/python_comparable_form.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "text/ascii.h"
#include "text/utf8.h"

namespace velto::template_formatter {

namespace {

using namespace pyast;

// A number literal in one spelling: lower-case radix prefix, exponent and
// imaginary marks, upper-case hex digits, a digit on both sides of a
// decimal point, no underscores.
std::string canonical_number(std::string_view literal) {
  // Underscores go first, so the tests below look at real neighbours: `0x_ff` is read as `0xff`.
  std::string digits;
  digits.reserve(literal.size() + 2);
  for (char c : literal)
    if (c != '_') digits += c;
  std::string out;
  out.reserve(digits.size() + 2);
  // A radix literal needs its own path because hex digits are raised while all other letters are
  // lowered: `0XfF` becomes `0xFF`, `0B10` becomes `0b10`. `0E5` and `0J` also enter here, and
  // come out as `0e5` and `0j`, just as the path below would write them.
  if (digits.size() > 1 && digits[0] == '0' && ascii::is_letter(digits[1])) {
    const char radix = ascii::to_lower(digits[1]);
    out += '0';
    out += radix;
    for (char c : std::string_view(digits).substr(2)) out += radix == 'x' ? ascii::to_upper(c) : ascii::to_lower(c);
    return out;
  }
  if (!digits.empty() && digits[0] == '.') out += '0';
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const char c = digits[i];
    out += ascii::to_lower(c);
    // A point that no digit follows gets a zero, at the end as well as before an exponent: `1.`
    // becomes `1.0` and `1.E5` becomes `1.0e5`.
    if (c == '.' && !(i + 1 < digits.size() && ascii::is_digit(digits[i + 1]))) out += '0';
  }
  return out;
}

// A quoted text that stays on one line and is valid UTF-8 whatever the
// bytes: controls, quotes, backslashes and bytes outside well-formed UTF-8
// are written as \xNN.
void quoted(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t c = 0;
    // ASCII bytes are judged by value alone, so `c` stays unused for them. U+0080 to U+009F are
    // well-formed but are controls, hence the bound 0x9F: U+0085, the bytes C2 85, comes out as
    // `\xc2\x85`.
    const int len = b < 0x80 ? 1 : utf8::decode_strict(text, i, c);
    const bool plain = b < 0x80 ? (b >= 0x20 && b != 0x7F && b != '"' && b != '\\') : len > 0 && c > 0x9F;
    if (plain) {
      out.append(text.substr(i, len));
      i += len;
    } else {
      // One byte is escaped per turn, so decoding starts again right after a malformed byte. Since
      // a backslash is itself written as `\x5c`, an escape in the output cannot be confused with
      // the same characters in the input.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", b);
      out += buf;
      ++i;
    }
  }
  out += '"';
}

std::string_view const_kind_name(ConstKind k) {
  switch (k) {
    case ConstKind::None: return "None";
    case ConstKind::True: return "True";
    case ConstKind::False: return "False";
    case ConstKind::Ellipsis: return "Ellipsis";
    case ConstKind::Int: return "Int";
    case ConstKind::Float: return "Float";
    case ConstKind::Complex: return "Complex";
    case ConstKind::Str: return "Str";
    case ConstKind::Bytes: return "Bytes";
  }
  return "?";
}

// The brackets keep neighbouring lists apart: without them a name could move from one parameter
// list to the next and leave the text unchanged.
void arg_names(std::string& out, const List<Arg>& args) {
  out += '[';
  for (std::uint32_t i = 0; i < args.size; ++i) {
    if (i) out += ',';
    quoted(out, args[i]->name);
  }
  out += ']';
}

// The bare dash cannot be taken for a name, because names begin with a quote.
void optional_arg(std::string& out, const Arg* arg) {
  if (arg)
    quoted(out, arg->name);
  else
    out += '-';
}

// Tells which optional child is there when the children alone look alike: `a[1:]` gives 100 and
// `a[:1]` gives 010, though each slice has the same single child.
char presence(const void* p) { return p ? '1' : '0'; }

// Everything of a node but its children, in braces.
void node_head(std::string& out, const Expr* e) {
  out += expr_kind_name(e->kind);
  out += '{';
  // Kinds without a case are told apart by their name and their children, and get empty braces. A
  // kind that carries any other data needs a case here, or trees that differ in it would compare
  // equal.
  switch (e->kind) {
    case ExprKind::Name: quoted(out, as<Name>(e)->id); break;
    case ExprKind::Constant: {
      const Constant* c = as<Constant>(e);
      out += const_kind_name(c->value_kind);
      out += ',';
      const bool number =
          c->value_kind == ConstKind::Int || c->value_kind == ConstKind::Float || c->value_kind == ConstKind::Complex;
      // Both arms are strings, so the temporary behind the view lives until quoted returns.
      quoted(out, number ? canonical_number(c->text) : std::string(c->text));
      break;
    }
    case ExprKind::Attribute: quoted(out, as<Attribute>(e)->attr); break;
    case ExprKind::BoolOp: out += as<BoolOp>(e)->op == BoolOpKind::And ? "And" : "Or"; break;
    case ExprKind::BinOp: out += binop_name(as<BinOp>(e)->op); break;
    case ExprKind::UnaryOp: out += unaryop_name(as<UnaryOp>(e)->op); break;
    case ExprKind::Compare: {
      const Compare* c = as<Compare>(e);
      for (std::uint32_t i = 0; i < c->comparators.size; ++i) {
        if (i) out += ',';
        out += cmpop_name(c->ops[i]);
      }
      break;
    }
    case ExprKind::Call: {
      const Call* c = as<Call>(e);
      // The count of positional arguments marks where the keywords' values begin: `f(a, b)` gives
      // `2`, `f(a, k=b)` gives `1,"k"`.
      out += std::to_string(c->args.size);
      for (std::uint32_t i = 0; i < c->keywords.size; ++i) {
        out += ',';
        quoted(out, c->keywords[i]->arg);
      }
      break;
    }
    case ExprKind::Lambda: {
      const Arguments* a = as<Lambda>(e)->args;
      arg_names(out, a->posonly);
      arg_names(out, a->args);
      optional_arg(out, a->vararg);
      arg_names(out, a->kwonly);
      out += '[';
      // Defaults of keyword-only parameters are matched by position, so each gets its own mark:
      // `lambda *, a=1, b: 0` gives `[10]`. For the other parameters a count is enough, as their
      // defaults belong to the last ones.
      for (std::uint32_t i = 0; i < a->kw_defaults.size; ++i) out += presence(a->kw_defaults[i]);
      out += ']';
      optional_arg(out, a->kwarg);
      out += std::to_string(a->defaults.size);
      break;
    }
    case ExprKind::Dict: {
      const Dict* d = as<Dict>(e);
      // A null key stands for an unpacked mapping: `{**a, b: c}` gives 01. The bound covers a key
      // list shorter than the values.
      for (std::uint32_t i = 0; i < d->values.size; ++i) out += presence(i < d->keys.size ? d->keys[i] : nullptr);
      break;
    }
    case ExprKind::ListComp:
    case ExprKind::SetComp:
    case ExprKind::GeneratorExp:
    case ExprKind::DictComp: {
      const Comp* c = as<Comp>(e);
      for (std::uint32_t i = 0; i < c->generators.size; ++i) {
        if (i) out += ',';
        out += c->generators[i]->is_async ? "async:" : "for:";
        // The number of conditions ties each `if` to its `for`: `[x for a in b if c for d in e]`
        // gives `for:1,for:0`, and with the `if` moved to the end it gives `for:0,for:1`.
        out += std::to_string(c->generators[i]->ifs.size);
      }
      break;
    }
    case ExprKind::Slice: {
      const Slice* s = as<Slice>(e);
      out += presence(s->lower);
      out += presence(s->upper);
      out += presence(s->step);
      break;
    }
    case ExprKind::Yield: out += presence(as<Unary>(e)->value); break;
    case ExprKind::FormattedValue:
    case ExprKind::Interpolation: {
      const FormattedValue* v = as<FormattedValue>(e);
      out += std::to_string(v->conversion);
      out += ',';
      quoted(out, v->debug_text);
      out += ',';
      out += presence(v->format_spec);
      if (e->kind == ExprKind::Interpolation) {
        out += ',';
        quoted(out, v->expr_text);
      }
      break;
    }
    default: break;
  }
  out += '}';
}

}  // namespace

// The stack lives on the heap, so deep nesting does not use up the call stack. A null `expr` gives
// an empty string.
std::string comparable_form_text(const Expr* expr) {
  std::string out;
  // Pre-order with an explicit stack: an entry is a node, or (null) the
  // text to write when its turn comes.
  struct Entry {
    const Expr* node;
    std::string_view text;
  };
  std::vector<Entry> stack{{expr, {}}};
  std::vector<const Expr*> children;
  while (!stack.empty()) {
    // A copy, because the pushes below may move the stack's storage.
    const Entry entry = stack.back();
    stack.pop_back();
    if (!entry.node) {
      out += entry.text;
      continue;
    }
    node_head(out, entry.node);
    children.clear();
    for_each_child(const_cast<Expr*>(entry.node), [&](Expr*& c) { children.push_back(c); });
    if (children.empty()) continue;
    out += '(';
    stack.push_back({nullptr, ")"});
    // Pushed last to first, so the first child is popped first. Each comma goes on after its child
    // and therefore comes off just before it; the closing parenthesis, pushed first, comes off
    // last.
    for (std::size_t i = children.size(); i-- > 0;) {
      stack.push_back({children[i], {}});
      if (i) stack.push_back({nullptr, ","});
    }
  }
  return out;
}

}  // namespace velto::template_formatter
