/*
 * Rewrites a parsed expression so that name reads, attribute access, subscripts, slices, calls,
 * assignment expressions, f-strings and t-strings become calls to sandbox functions that carry
 * context, source and a position. visit_expr dispatches on the node kind; children are visited
 * before their parent is wrapped, and the new node goes into the caller's slot, so built nodes are
 * not visited again. Two counted name maps tell the visitors which names are local to a lambda or
 * comprehension and stay plain. A refusal is stored in error_ without stopping the walk, so a
 * caller must check error() before using the tree.
 */
#include "safe_eval/transformer.h"

#include <algorithm>
#include <unordered_set>

#include "pyast/debug_dump.h"
#include "safe_eval/sandbox_names.h"
#include "text/checked_cast.h"

namespace velto::safe_eval {

using namespace velto::pyast;

namespace {

template <class T>
T* fresh(Arena& a, ExprKind k, const Expr* origin) {
  T* n = a.make<T>();
  n->kind = k;
  n->start = origin->start;
  n->end = origin->end;
  n->height = 1;
  return n;
}

// Copies the pointers into the arena, since callers pass arrays that live on their stack, such as
// position in build_sandbox_call and items in visit_fstring.
ExprList to_list(Arena& a, std::span<Expr* const> v) {
  ExprList l;
  l.size = checked_cast<std::uint32_t>(v.size());
  l.data = a.array<Expr*>(v.size());
  std::copy(v.begin(), v.end(), l.data);
  return l;
}

// The first name equal to an earlier one, or empty. CPython refuses a
// parameter or a keyword argument named twice only when it compiles the
// text, after its parser has accepted it.
std::string_view first_repeat(std::span<const std::string_view> names) {
  // Both branches report the earliest repeat: for a, b, c, b, a the result is b, because index 3
  // is reached before index 4. An empty result means no repeat, so an empty name cannot be
  // reported.
  if (names.size() <= 8) {  // the usual few: compared in place
    for (std::size_t i = 1; i < names.size(); ++i)
      if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), names[i]) !=
          names.begin() + static_cast<std::ptrdiff_t>(i))
        return names[i];
    return {};
  }
  std::unordered_set<std::string_view> seen;
  seen.reserve(names.size());
  for (std::string_view n : names)
    if (!seen.insert(n).second) return n;
  return {};
}

// Literal text inside a format template: braces are doubled so that they
// stay text instead of reading as fields.
void append_template_text(std::string& out, std::string_view text) {
  // For example a{b} becomes a{{b}}, which str.format turns back into a{b}.
  for (char c : text) {
    out += c;
    if (c == '{' || c == '}') out += c;
  }
}

}  // namespace

// Counts a name instead of flagging it, because it can be bound more than once at a time: [x for x
// in a for x in b] passes x twice, giving a count of 2, and nested lambdas may share a parameter
// name.
void SafeEvalTransformer::bind(BoundNames& scope, std::span<const std::string_view> names) {
  for (std::string_view n : names) ++scope[n];
}

// Must get the same names as the matching bind, since the iterator is used without a check. An
// entry is erased at zero because the lookups test presence, not the count.
void SafeEvalTransformer::unbind(BoundNames& scope, std::span<const std::string_view> names) {
  for (std::string_view n : names) {
    auto it = scope.find(n);
    if (--it->second == 0) scope.erase(it);
  }
}

bool SafeEvalTransformer::refuse_sandbox_name(std::string_view name) {
  // The parser has already put identifiers in NFKC form.
  if (!is_sandbox_name(name)) return false;
  set_transform_error(sandbox_binding_message(name));
  return true;
}

Expr* SafeEvalTransformer::name(std::string_view id, const Expr* origin) {
  Name* n = fresh<Name>(arena_, ExprKind::Name, origin);
  n->id = id;
  return n;
}

Expr* SafeEvalTransformer::str(std::string_view value, const Expr* origin) {
  Constant* c = fresh<Constant>(arena_, ExprKind::Constant, origin);
  c->value_kind = ConstKind::Str;
  c->text = value;
  c->built = true;
  return c;
}

Expr* SafeEvalTransformer::none(const Expr* origin) {
  Constant* c = fresh<Constant>(arena_, ExprKind::Constant, origin);
  c->value_kind = ConstKind::None;
  c->text = "None";
  return c;
}

Expr* SafeEvalTransformer::integer(std::uint32_t value, const Expr* origin) {
  Constant* c = fresh<Constant>(arena_, ExprKind::Constant, origin);
  c->value_kind = ConstKind::Int;
  c->text = arena_.copy(std::to_string(value));
  c->built = true;
  return c;
}

Expr* SafeEvalTransformer::tuple(std::span<Expr* const> elts, const Expr* origin) {
  Sequence* t = fresh<Sequence>(arena_, ExprKind::Tuple, origin);
  t->elts = to_list(arena_, elts);
  t->parenthesized = true;
  return t;
}

Expr* SafeEvalTransformer::conversion(int conv, const Expr* origin) {
  switch (conv) {
    case 's': return str("s", origin);
    case 'r': return str("r", origin);
    case 'a': return str("a", origin);
    default: return none(origin);
  }
}

// Lays out the arguments as context, source, the position tuple, then extra from index 3, then
// reserve_extra slots that the caller must fill. The context and source nodes are built here and
// never visited, so they stay bare names instead of becoming variable calls.
Call* SafeEvalTransformer::build_sandbox_call(std::string_view function, std::span<Expr* const> extra,
                                              List<Keyword> keywords, const Expr* origin, std::size_t reserve_extra) {
  // The sandbox gets positions with the wrapper's offset_ taken off: with offset_ 1, a node at 1
  // to 4 becomes (0, 3). The comparison keeps the unsigned subtraction from wrapping when a node
  // starts before the offset.
  std::uint32_t start = origin->start > offset_ ? origin->start - offset_ : 0;
  std::uint32_t end = origin->end > offset_ ? origin->end - offset_ : 0;
  Call* c = fresh<Call>(arena_, ExprKind::Call, origin);
  c->func = name(function, origin);
  ExprList args;
  args.size = static_cast<std::uint32_t>(3 + extra.size() + reserve_extra);
  args.data = arena_.array<Expr*>(args.size);
  args.data[0] = name("context", origin);
  args.data[1] = name("source", origin);
  Expr* position[2] = {integer(start, origin), integer(end, origin)};
  args.data[2] = tuple(position, origin);
  std::copy(extra.begin(), extra.end(), args.data + 3);
  c->args = args;
  c->keywords = keywords;
  return c;
}

Expr* SafeEvalTransformer::build_sandbox_call(std::string_view function, std::initializer_list<Expr*> extra,
                                              const Expr* origin) {
  return build_sandbox_call(function, std::span<Expr* const>(extra.begin(), extra.size()), List<Keyword>{}, origin);
}

void SafeEvalTransformer::visit_expr(Expr*& slot) {
  Expr* e = slot;
  switch (e->kind) {
    case ExprKind::Name: visit_name(slot); return;
    case ExprKind::Attribute: {
      Attribute* a = as<Attribute>(e);
      visit_expr(a->value);
      // With offset_ taken off, a.b becomes attribute(context, source, (0, 3), variable(context,
      // source, (0, 1), "a"), "b").
      slot = build_sandbox_call("attribute", {a->value, str(a->attr, e)}, e);
      return;
    }
    case ExprKind::Subscript: {
      Subscript* s = as<Subscript>(e);
      visit_expr(s->value);
      visit_expr(s->index);
      slot = build_sandbox_call("subscript", {s->value, s->index}, e);
      return;
    }
    case ExprKind::Slice: {
      Slice* s = as<Slice>(e);
      if (s->lower) visit_expr(s->lower);
      if (s->upper) visit_expr(s->upper);
      if (s->step) visit_expr(s->step);
      // Missing bounds become None constants, so slice gets three bounds whichever were written:
      // 1: passes 1, None, None.
      slot = build_sandbox_call(
          "slice", {s->lower ? s->lower : none(e), s->upper ? s->upper : none(e), s->step ? s->step : none(e)}, e);
      return;
    }
    case ExprKind::Call: {
      Call* c = as<Call>(e);
      visit_expr(c->func);
      for (Expr*& a : c->args) visit_expr(a);
      for (Keyword* k : c->keywords) visit_expr(k->value);
      if (c->keywords.size > 1) {
        std::vector<std::string_view> names;
        for (const Keyword* k : c->keywords)
          if (!k->arg.empty()) names.push_back(k->arg);
        if (std::string_view repeat = first_repeat(names); !repeat.empty()) {
          set_transform_error(repeated_keyword_message(repeat));
          return;
        }
      }
      // The rewritten callee fills index 3 and the reserved slots start at index 4: f(x, y) yields
      // a call with six positional arguments, the last two copied in below. The keyword list is
      // reused as it is, since its values were rewritten in place above.
      Call* out = build_sandbox_call("call", std::span<Expr* const>(&c->func, 1), c->keywords, e, c->args.size);
      std::copy(c->args.begin(), c->args.end(), out->args.data + 4);
      slot = out;
      return;
    }
    case ExprKind::NamedExpr: visit_named_expr(slot); return;
    case ExprKind::Lambda: visit_lambda(e); return;
    case ExprKind::ListComp:
    case ExprKind::SetComp:
    case ExprKind::GeneratorExp:
    case ExprKind::DictComp: visit_comprehension(e); return;
    case ExprKind::JoinedStr: visit_fstring(slot); return;
    case ExprKind::TemplateStr: visit_tstring(slot); return;
    case ExprKind::BoolOp:
    case ExprKind::BinOp:
    case ExprKind::UnaryOp:
    case ExprKind::IfExp:
    case ExprKind::Dict:
    case ExprKind::Set:
    case ExprKind::List:
    case ExprKind::Tuple:
    case ExprKind::Compare:
    case ExprKind::Starred: for_each_child(e, [this](Expr*& c) { visit_expr(c); }); return;
    case ExprKind::Constant: return;
    case ExprKind::Await:
    case ExprKind::Yield:
    case ExprKind::YieldFrom:
    case ExprKind::FormattedValue:
    case ExprKind::Interpolation:
      set_transform_error("Validation Error: Unsupported expression: " + debug_dump(e));
      return;
  }
}

void SafeEvalTransformer::visit_name(Expr*& slot) {
  Name* n = as<Name>(slot);
  // A name bound by an enclosing lambda or comprehension is an ordinary Python local at run time,
  // so it stays a bare name and is not recorded as used.
  if (in_comprehension_names(n->id) || in_lambda_params(n->id)) return;
  used_.push_back(VariableRecord{n->id, n->start, n->end});
  slot = build_sandbox_call("variable", {str(n->id, n)}, n);
}

void SafeEvalTransformer::visit_named_expr(Expr*& slot) {
  NamedExpr* n = as<NamedExpr>(slot);
  // The value is visited before the target is checked, so assignments nested in it are recorded
  // first: (a := (b := 1)) lists b before a.
  visit_expr(n->value);
  if (n->target->kind != ExprKind::Name) {
    set_transform_error("Validation Error: Named expression target must be a simple variable name");
    return;
  }
  Name* target = as<Name>(n->target);
  std::string id(target->id);
  // As CPython: an iterable is evaluated before the comprehension's scope
  // exists, so a binding inside one (however deeply nested) has no home.
  if (comprehension_iterables_ > 0) {
    set_transform_error(std::string(kNamedExprInIterableRefusal));
    return;
  }
  if (refuse_sandbox_name(target->id)) return;
  // Names in either map are read as bare locals by visit_name. An assign call gets the name as a
  // string and cannot change such a local, so rebinding one is refused here and below.
  if (in_comprehension_names(target->id)) {
    set_transform_error(rebind_iteration_variable_message(id));
    return;
  }
  if (in_lambda_params(target->id)) {
    set_transform_error("SyntaxError: assignment expression cannot rebind lambda parameter '" + id + "'");
    return;
  }
  assigned_.push_back(VariableRecord{target->id, target->start, target->end});
  slot = build_sandbox_call("assign", {str(target->id, target), n->value}, n);
}

void SafeEvalTransformer::visit_lambda(Expr* e) {
  Lambda* l = as<Lambda>(e);
  Arguments* a = l->args;
  // Defaults belong to the enclosing scope: positional ones, then keyword-only.
  for (Expr*& d : a->defaults) visit_expr(d);
  // The null test is needed because a keyword-only parameter without a default has an empty entry.
  for (Expr*& d : a->kw_defaults) {
    if (d) visit_expr(d);
  }
  std::vector<std::string_view> params;
  for (Arg* p : a->posonly) params.push_back(p->name);
  for (Arg* p : a->args) params.push_back(p->name);
  for (Arg* p : a->kwonly) params.push_back(p->name);
  if (a->vararg) params.push_back(a->vararg->name);
  if (a->kwarg) params.push_back(a->kwarg->name);
  // Names are in NFKC form already, so `lambda ｘ, x: 1` repeats x too.
  if (std::string_view repeat = first_repeat(params); !repeat.empty()) {
    set_transform_error(duplicate_parameter_message(repeat));
    return;
  }
  // The parameters are all checked before any is bound, so the early return leaves lambda_params_
  // as it was.
  for (std::string_view p : params) {
    if (refuse_sandbox_name(p)) return;
  }
  bind(lambda_params_, params);
  // The names count as local just for the body: in lambda x=x: x the default becomes a variable
  // call, unless an outer scope binds x, and the body's x stays bare.
  visit_expr(l->body);
  unbind(lambda_params_, params);
}

void SafeEvalTransformer::visit_field_value(Expr*& slot) {
  // A field's tuple would take the star in; CPython refuses it when it
  // compiles the text.
  const bool starred = slot->kind == ExprKind::Starred;
  visit_expr(slot);
  if (starred) set_transform_error("SyntaxError: can't use starred expression here");
}

void SafeEvalTransformer::visit_iterable(Expr*& slot) {
  // A counter, not a flag, as iterables nest: in [a for a in [b for b in xs]] it is 2 while xs is
  // visited and must go back to 1, not 0, afterwards.
  ++comprehension_iterables_;
  visit_expr(slot);
  --comprehension_iterables_;
}

// Collects names from nested tuples from left to right, so (a, (b, c)) appends a, b, c. On false
// the error is set and out may hold part of the names, so the caller must not bind it.
bool SafeEvalTransformer::comprehension_target_names(Expr* target, std::vector<std::string_view>& out) {
  if (target->kind == ExprKind::Name) {
    if (refuse_sandbox_name(as<Name>(target)->id)) return false;
    out.push_back(as<Name>(target)->id);
    return true;
  }
  if (target->kind == ExprKind::Tuple) {
    for (Expr* el : as<Sequence>(target)->elts) {
      if (!comprehension_target_names(el, out)) return false;
    }
    return true;
  }
  set_transform_error(std::string(kUnsupportedTargetRefusal) + debug_dump(target));
  return false;
}

void SafeEvalTransformer::visit_comprehension(Expr* e) {
  Comp* c = as<Comp>(e);
  // Async clauses and targets are checked over all generators before anything is visited, so a
  // refusal here adds no records and leaves no names bound.
  for (Comprehension* g : c->generators) {
    if (g->is_async) {
      set_transform_error(std::string(kAsyncComprehensionRefusal));
      return;
    }
  }
  std::vector<std::string_view> bound;
  for (Comprehension* g : c->generators) {
    if (!comprehension_target_names(g->target, bound)) return;
  }
  // The first iterable is evaluated in the enclosing scope.
  visit_iterable(c->generators[0]->iter);
  bind(comprehension_names_, bound);
  // By now the targets of every generator are bound, so later iterables, conditions and the
  // element see all of them. The element is visited last, although it is written first, so [f(x)
  // for x in xs] records xs before f.
  for (std::uint32_t i = 0; i < c->generators.size; ++i) {
    Comprehension* g = c->generators[i];
    if (i > 0) visit_iterable(g->iter);
    for (Expr*& cond : g->ifs) visit_expr(cond);
  }
  visit_expr(c->elt);
  if (c->value) visit_expr(c->value);
  unbind(comprehension_names_, bound);
}

// The format specifier of a field: a plain literal, or its template with
// the values of its nested fields (a tuple, or for t-strings a direct
// str.format call).
Expr* SafeEvalTransformer::format_spec(JoinedStr* spec, bool method_call) {
  std::uint32_t fields = 0;
  for (Expr* part : spec->values) fields += part->kind != ExprKind::Constant;
  // values[0] is the specifier template, then one value per nested field.
  Expr** values = arena_.array<Expr*>(fields + 1);
  std::uint32_t n = 1;
  std::string text;  // fields may hold f-strings of their own: no shared buffer
  for (Expr* part : spec->values) {
    if (part->kind == ExprKind::Constant) {
      // A specifier with fields is a template formatted with its values, so
      // a brace of its literal text (an escape such as \x7b included) must
      // stay text; without fields the literal is the specifier itself.
      if (fields == 0) text += as<Constant>(part)->text;
      else append_template_text(text, as<Constant>(part)->text);
    } else {
      FormattedValue* f = as<FormattedValue>(part);
      visit_field_value(f->value);
      // Each field leaves a {} in the template and its value at the next index of values: for
      // {x:{w}.2f} the text ends as {}.2f and values[1] is the call that reads w.
      text += "{}";
      values[n++] = f->value;
    }
  }
  Expr* literal = str(arena_.copy(text), spec);
  if (fields == 0) return literal;
  // With w standing for its rewritten value, a t-string gets "{}.2f".format(w), a plain call on
  // the literal that does not go through the attribute and call functions. An f-string gets the
  // tuple ("{}.2f", w) instead.
  if (method_call) {
    Attribute* attr = fresh<Attribute>(arena_, ExprKind::Attribute, spec);
    attr->value = literal;
    attr->attr = "format";
    Call* call = fresh<Call>(arena_, ExprKind::Call, spec);
    call->func = attr;
    call->args = ExprList{values + 1, fields};
    return call;
  }
  values[0] = literal;
  return tuple(std::span<Expr* const>(values, fields + 1), spec);
}

void SafeEvalTransformer::visit_fstring(Expr*& slot) {
  JoinedStr* j = as<JoinedStr>(slot);
  std::uint32_t fields = 0;
  for (Expr* part : j->values) fields += part->kind != ExprKind::Constant;
  // Index 3 is kept for the template, which is complete only after the fields are visited; one
  // tuple per field follows from index 4.
  Call* out = build_sandbox_call("format", {}, List<Keyword>{}, j, 1 + fields);
  // Fields nest (an f-string inside a field), so the template text is
  // collected apart from the shared buffer.
  std::string tmpl;
  Expr** next = out->args.data + 4;
  for (Expr* part : j->values) {
    if (part->kind == ExprKind::Constant) {
      append_template_text(tmpl, as<Constant>(part)->text);
      continue;
    }
    FormattedValue* f = as<FormattedValue>(part);
    visit_field_value(f->value);
    // The text of a self-documenting field ("x=") stays in the output.
    append_template_text(tmpl, f->debug_text);
    tmpl += "{}";
    Expr* spec = f->format_spec ? format_spec(f->format_spec, false) : str("", f);
    // A field becomes a tuple of value, conversion and specifier: f"a{x!r:>5}" gives the template
    // a{} and the tuple (x, "r", ">5"), with x as its variable call.
    Expr* items[3] = {f->value, conversion(f->conversion, f), spec};
    *next++ = tuple(items, f);
  }
  out->args.data[3] = str(arena_.copy(tmpl), j);
  slot = out;
}

void SafeEvalTransformer::visit_tstring(Expr*& slot) {
  JoinedStr* j = as<JoinedStr>(slot);
  // This count must agree with the slots filled below. A field with self-documenting text takes
  // two, one for the text and one for the interpolation, so t"a{x=}" needs three.
  std::uint32_t count = 0;
  for (Expr* part : j->values) {
    count += 1;
    if (part->kind != ExprKind::Constant && !as<FormattedValue>(part)->debug_text.empty()) count += 1;
  }
  Call* out = build_sandbox_call("template", {}, List<Keyword>{}, j, count);
  Expr** next = out->args.data + 3;
  for (Expr* part : j->values) {
    if (part->kind == ExprKind::Constant) {
      *next++ = str(as<Constant>(part)->text, part);
      continue;
    }
    FormattedValue* f = as<FormattedValue>(part);
    visit_field_value(f->value);
    // The text of a self-documenting field ("x=") stays, as a literal part.
    if (!f->debug_text.empty()) *next++ = str(f->debug_text, f);
    Expr* spec = f->format_spec ? format_spec(f->format_spec, true) : str("", f);
    *next++ = build_sandbox_call("interpolation", {f->value, str("", f), conversion(f->conversion, f), spec}, f);
  }
  slot = out;
}

}  // namespace velto::safe_eval
