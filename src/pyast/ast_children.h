/*
 * Hands the direct children of one expression node to a callback, picked by the node's kind. It
 * goes one level deep: a caller that wants the whole tree walks on by itself, as comparable_form
 * and structurally_equal do with their own stacks. The callback gets a reference to the slot, so
 * it can swap the child as well as read it.
 */
#pragma once
// for_each_child: the one place that knows each node kind's child slots.
#include "pyast/ast.h"

namespace velto::pyast {

template <class F>
void for_each_child(Expr* e, F&& f) {
  // Empty slots are skipped, so f never sees null; in return, a caller can't tell from the calls
  // which slot was empty.
  auto one = [&](Expr*& c) {
    if (c) f(c);
  };
  auto list = [&](ExprList& l) {
    for (std::uint32_t i = 0; i < l.size; ++i) one(l.data[i]);
  };
  switch (e->kind) {
    case ExprKind::BoolOp: list(as<BoolOp>(e)->values); break;
    case ExprKind::NamedExpr:
      one(as<NamedExpr>(e)->target);
      one(as<NamedExpr>(e)->value);
      break;
    case ExprKind::BinOp:
      one(as<BinOp>(e)->left);
      one(as<BinOp>(e)->right);
      break;
    case ExprKind::UnaryOp: one(as<UnaryOp>(e)->operand); break;
    case ExprKind::Lambda: {
      Arguments* a = as<Lambda>(e)->args;
      list(a->defaults);
      list(a->kw_defaults);
      one(as<Lambda>(e)->body);
      break;
    }
    case ExprKind::IfExp:
      one(as<IfExp>(e)->test);
      one(as<IfExp>(e)->body);
      one(as<IfExp>(e)->orelse);
      break;
    case ExprKind::Dict: {
      Dict* d = as<Dict>(e);
      // Keys and values alternate, and a `**` entry has a null key: `{a: b, **c}` gives a, b, c.
      for (std::uint32_t i = 0; i < d->values.size; ++i) {
        one(d->keys.data[i]);
        one(d->values.data[i]);
      }
      break;
    }
    case ExprKind::Set:
    case ExprKind::List:
    case ExprKind::Tuple: list(as<Sequence>(e)->elts); break;
    case ExprKind::ListComp:
    case ExprKind::SetComp:
    case ExprKind::GeneratorExp:
    case ExprKind::DictComp: {
      Comp* c = as<Comp>(e);
      one(c->elt);
      one(c->value);
      for (auto* g : c->generators) {
        one(g->target);
        one(g->iter);
        list(g->ifs);
      }
      break;
    }
    case ExprKind::Await:
    case ExprKind::Yield:
    case ExprKind::YieldFrom:
    case ExprKind::Starred: one(as<Unary>(e)->value); break;
    case ExprKind::Compare:
      one(as<Compare>(e)->left);
      list(as<Compare>(e)->comparators);
      break;
    case ExprKind::Call: {
      Call* c = as<Call>(e);
      one(c->func);
      list(c->args);
      for (auto* k : c->keywords) one(k->value);
      break;
    }
    case ExprKind::FormattedValue:
    case ExprKind::Interpolation: {
      FormattedValue* v = as<FormattedValue>(e);
      one(v->value);
      if (v->format_spec) {
        // f takes an Expr*&, to which the JoinedStr* slot cannot bind, so a local stands in and is
        // stored back. The cast is unchecked: whatever f puts there must still be a JoinedStr.
        Expr* spec = v->format_spec;
        f(spec);
        v->format_spec = static_cast<JoinedStr*>(spec);
      }
      break;
    }
    case ExprKind::JoinedStr:
    case ExprKind::TemplateStr: list(as<JoinedStr>(e)->values); break;
    case ExprKind::Constant:
    case ExprKind::Name: break;
    case ExprKind::Attribute: one(as<Attribute>(e)->value); break;
    case ExprKind::Subscript:
      one(as<Subscript>(e)->value);
      one(as<Subscript>(e)->index);
      break;
    case ExprKind::Slice:
      one(as<Slice>(e)->lower);
      one(as<Slice>(e)->upper);
      one(as<Slice>(e)->step);
      break;
  }
}

}  // namespace velto::pyast
