/*
 * Turns an expression tree into one line of text, each node as its kind, its own data in braces
 * and its children in parentheses; `await a` becomes `Await{}(Name{a})`. The function fields
 * writes what the child list cannot show, such as operators, names and which optional slots are
 * filled, and for_each_child supplies the children in a fixed order. What fields writes has to
 * match what same_node in compare.cpp compares, or text equality and structurally_equal would
 * drift apart.
 */
#include "pyast/comparable_form.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "pyast/number_form.h"

namespace velto::pyast {

namespace {

// A quoted text with every byte outside printable ASCII, the quote and the
// backslash escaped, so that the form stays on one line and unambiguous.
void quoted(std::string_view s, std::string& out) {
  out += '"';
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // Four characters and the terminating zero fill the buffer exactly: byte 0xC3 becomes \xC3.
      // The loop variable is unsigned, as a negative char would print with more digits.
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

void args(const List<Arg>& list, std::string_view label, std::string& out) {
  out += label;
  out += '[';
  for (std::uint32_t i = 0; i < list.size; ++i) {
    if (i) out += ',';
    out += list[i]->name;
  }
  out += ']';
}

// The node's own fields, everything but its children.
void fields(const Expr* e, std::string& out) {
  switch (e->kind) {
    case ExprKind::Name: out += as<Name>(e)->id; break;
    case ExprKind::Constant: {
      const Constant* c = as<Constant>(e);
      // Indexed by the enum's value, so the entries must stay in the order of ConstKind.
      static constexpr std::string_view kinds[] = {"None",  "True",    "False", "Ellipsis", "int",
                                                   "float", "complex", "str",   "bytes"};
      out += kinds[static_cast<int>(c->value_kind)];
      bool number =
          c->value_kind == ConstKind::Int || c->value_kind == ConstKind::Float || c->value_kind == ConstKind::Complex;
      if (number) {
        out += ' ';
        out += normalize_number(c->text);
      } else if (c->value_kind == ConstKind::Str || c->value_kind == ConstKind::Bytes) {
        out += ' ';
        quoted(c->text, out);
      }
      break;
    }
    case ExprKind::Attribute: out += as<Attribute>(e)->attr; break;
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
      // The children arrive as one flat run, so the count marks where the positional arguments
      // end: `f(x, y)` gives `args=2 kw[]`, `f(x, k=y)` gives `args=1 kw[k]`.
      out += "args=" + std::to_string(c->args.size) + " kw[";
      for (std::uint32_t i = 0; i < c->keywords.size; ++i) {
        if (i) out += ',';
        out += c->keywords[i]->arg.empty() ? std::string_view("**") : c->keywords[i]->arg;
      }
      out += ']';
      break;
    }
    case ExprKind::Lambda: {
      const Arguments* a = as<Lambda>(e)->args;
      args(a->posonly, "posonly", out);
      args(a->args, " args", out);
      out += " vararg=";
      if (a->vararg) out += a->vararg->name;
      args(a->kwonly, " kwonly", out);
      out += " kwarg=";
      if (a->kwarg) out += a->kwarg->name;
      out += " defaults=" + std::to_string(a->defaults.size) + " kw_defaults=";
      for (const Expr* d : a->kw_defaults) out += d ? '1' : '0';
      break;
    }
    case ExprKind::Dict: {
      const Dict* d = as<Dict>(e);
      out += "keys=";
      // `{a: b}` and `{**a, **b}` have the same children a and b; the flags 1 and 00 tell them
      // apart.
      for (const Expr* k : d->keys) out += k ? '1' : '0';
      break;
    }
    case ExprKind::ListComp:
    case ExprKind::SetComp:
    case ExprKind::GeneratorExp:
    case ExprKind::DictComp: {
      const Comp* c = as<Comp>(e);
      for (const Comprehension* g : c->generators) {
        out += g->is_async ? "async-for" : "for";
        out += " ifs=" + std::to_string(g->ifs.size) + ";";
      }
      break;
    }
    case ExprKind::Slice: {
      const Slice* s = as<Slice>(e);
      // `a:b` gives 110 and `a::b` gives 101, though both have just the children a and b.
      out += s->lower ? '1' : '0';
      out += s->upper ? '1' : '0';
      out += s->step ? '1' : '0';
      break;
    }
    case ExprKind::Yield: out += as<Unary>(e)->value ? "value" : "none"; break;
    case ExprKind::FormattedValue:
    case ExprKind::Interpolation: {
      const FormattedValue* v = as<FormattedValue>(e);
      out += "conversion=" + std::to_string(v->conversion) + " debug=";
      quoted(v->debug_text, out);
      out += v->format_spec ? " spec" : " nospec";
      break;
    }
    default: break;
  }
}

}  // namespace

// A null root passes for a piece of closing text that is empty, so the result is an empty string.
std::string comparable_form(const Expr* root) {
  // An explicit stack of nodes and closing texts keeps any depth off the
  // call stack.
  struct Work {
    const Expr* e;
    std::string_view text;
  };
  std::string out;
  std::vector<Work> stack{{root, {}}};
  std::vector<const Expr*> children;
  while (!stack.empty()) {
    // A copy, since the pushes below may move the stack's storage.
    Work w = stack.back();
    stack.pop_back();
    if (!w.e) {
      out += w.text;
      continue;
    }
    out += expr_kind_name(w.e->kind);
    out += '{';
    fields(w.e, out);
    out += '}';
    children.clear();
    for_each_child(const_cast<Expr*>(w.e), [&](Expr*& c) { children.push_back(c); });
    if (children.empty()) continue;
    out += '(';
    // Last in, first out: the closing parenthesis goes in first and the children from last to
    // first, each separator after the child it precedes. Three children come off as c0, comma, c1,
    // comma, c2, parenthesis.
    stack.push_back(Work{nullptr, ")"});
    for (std::size_t i = children.size(); i-- > 0;) {
      stack.push_back(Work{children[i], {}});
      if (i) stack.push_back(Work{nullptr, ", "});
    }
  }
  return out;
}

}  // namespace velto::pyast
