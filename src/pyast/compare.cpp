/*
 * Decides whether two expression trees have the same structure by walking them in step.
 * structurally_equal keeps a list of node pairs; same_node compares the data of one pair, and the
 * children of both are then paired by position and added to the list. The first difference ends
 * the walk. As for_each_child leaves out empty slots, same_node also has to compare which optional
 * slots are filled, or children with different roles would be paired.
 */
#include "pyast/compare.h"

#include <vector>

#include "pyast/number_form.h"

namespace velto::pyast {

namespace {

bool same_args(const List<Arg>& a, const List<Arg>& b) {
  if (a.size != b.size) return false;
  for (std::uint32_t i = 0; i < a.size; ++i) {
    if (a[i]->name != b[i]->name) return false;
  }
  return true;
}

// Two absent parameters are equal; an absent one never equals a present one.
bool same_arg(const Arg* a, const Arg* b) { return (!a && !b) || (a && b && a->name == b->name); }

// Everything of a node but its children.
bool same_node(const Expr* a, const Expr* b) {
  // Has to come first: the casts below take b to be of a's kind.
  if (a->kind != b->kind) return false;
  switch (a->kind) {
    case ExprKind::Name: return as<Name>(a)->id == as<Name>(b)->id;
    case ExprKind::Constant: {
      const Constant* x = as<Constant>(a);
      const Constant* y = as<Constant>(b);
      // The kind is compared before the text, so the string "a" and the bytes b"a" differ though
      // their text is the same.
      if (x->value_kind != y->value_kind) return false;
      bool number =
          x->value_kind == ConstKind::Int || x->value_kind == ConstKind::Float || x->value_kind == ConstKind::Complex;
      // Only numbers go through normalize_number; the text of strings and bytes is compared byte
      // for byte.
      return number ? normalize_number(x->text) == normalize_number(y->text) : x->text == y->text;
    }
    case ExprKind::Attribute: return as<Attribute>(a)->attr == as<Attribute>(b)->attr;
    case ExprKind::BoolOp: return as<BoolOp>(a)->op == as<BoolOp>(b)->op;
    case ExprKind::BinOp: return as<BinOp>(a)->op == as<BinOp>(b)->op;
    case ExprKind::UnaryOp: return as<UnaryOp>(a)->op == as<UnaryOp>(b)->op;
    case ExprKind::Compare: {
      const Compare* x = as<Compare>(a);
      const Compare* y = as<Compare>(b);
      if (x->comparators.size != y->comparators.size) return false;
      for (std::uint32_t i = 0; i < x->comparators.size; ++i) {
        if (x->ops[i] != y->ops[i]) return false;
      }
      return true;
    }
    case ExprKind::Call: {
      const Call* x = as<Call>(a);
      const Call* y = as<Call>(b);
      // `f(x, y)` and `f(x, k=y)` both have the children f, x, y; these counts separate them.
      if (x->args.size != y->args.size || x->keywords.size != y->keywords.size) return false;
      for (std::uint32_t i = 0; i < x->keywords.size; ++i) {
        if (x->keywords[i]->arg != y->keywords[i]->arg) return false;
      }
      return true;
    }
    case ExprKind::Lambda: {
      const Arguments* x = as<Lambda>(a)->args;
      const Arguments* y = as<Lambda>(b)->args;
      if (!same_args(x->posonly, y->posonly) || !same_args(x->args, y->args) || !same_args(x->kwonly, y->kwonly) ||
          !same_arg(x->vararg, y->vararg) || !same_arg(x->kwarg, y->kwarg) || x->defaults.size != y->defaults.size) {
        return false;
      }
      for (std::uint32_t i = 0; i < x->kw_defaults.size; ++i) {
        if ((x->kw_defaults[i] == nullptr) != (y->kw_defaults[i] == nullptr)) return false;
      }
      return true;
    }
    case ExprKind::Dict: {
      const Dict* x = as<Dict>(a);
      const Dict* y = as<Dict>(b);
      if (x->values.size != y->values.size) return false;
      for (std::uint32_t i = 0; i < x->keys.size; ++i) {
        // A null key marks a `**` entry. `{a: b, **c}` and `{**a, b: c}` both give the children a,
        // b, c in two entries, and only the place of the null differs.
        if ((x->keys[i] == nullptr) != (y->keys[i] == nullptr)) return false;
      }
      return true;
    }
    case ExprKind::ListComp:
    case ExprKind::SetComp:
    case ExprKind::GeneratorExp:
    case ExprKind::DictComp: {
      const Comp* x = as<Comp>(a);
      const Comp* y = as<Comp>(b);
      if (x->generators.size != y->generators.size) return false;
      for (std::uint32_t i = 0; i < x->generators.size; ++i) {
        if (x->generators[i]->is_async != y->generators[i]->is_async ||
            x->generators[i]->ifs.size != y->generators[i]->ifs.size) {
          return false;
        }
      }
      return true;
    }
    case ExprKind::Slice: {
      const Slice* x = as<Slice>(a);
      const Slice* y = as<Slice>(b);
      return (x->lower == nullptr) == (y->lower == nullptr) && (x->upper == nullptr) == (y->upper == nullptr) &&
             (x->step == nullptr) == (y->step == nullptr);
    }
    case ExprKind::Yield: return (as<Unary>(a)->value == nullptr) == (as<Unary>(b)->value == nullptr);
    case ExprKind::FormattedValue:
    case ExprKind::Interpolation: {
      const FormattedValue* x = as<FormattedValue>(a);
      const FormattedValue* y = as<FormattedValue>(b);
      return x->conversion == y->conversion && x->debug_text == y->debug_text &&
             (x->format_spec == nullptr) == (y->format_spec == nullptr);
    }
    // The kinds left have nothing to compare here beyond the kind itself; a tuple of two elements
    // against one of three fails later, on the child count in structurally_equal.
    default: return true;
  }
}

void children(const Expr* e, std::vector<const Expr*>& out) {
  for_each_child(const_cast<Expr*>(e), [&](Expr*& c) { out.push_back(c); });
}

}  // namespace

bool structurally_equal(const Expr* a, const Expr* b) {
  // Iterative, so that no tree shape can exhaust the stack.
  std::vector<std::pair<const Expr*, const Expr*>> work{{a, b}};
  std::vector<const Expr*> ca, cb;
  while (!work.empty()) {
    // Copied out before pop_back, which destroys the entry.
    auto [x, y] = work.back();
    work.pop_back();
    if (!same_node(x, y)) return false;
    ca.clear();
    cb.clear();
    children(x, ca);
    children(y, cb);
    // Checked before pairing, as the loop indexes cb by the size of ca.
    if (ca.size() != cb.size()) return false;
    for (std::size_t i = 0; i < ca.size(); ++i) work.emplace_back(ca[i], cb[i]);
  }
  return true;
}

}  // namespace velto::pyast
