/*
 * Finds calls to the global `$component` in a parsed script and pulls two things out of each
 * initializer: the fields destructured from its first parameter and the direct writes to its scope
 * object. ComponentCallFinder follows the first argument to the initializer functions and appends
 * to its public result vectors. When a function binds `scope` to a plain name, a
 * ScopeWriteCollector walks its body, matching that binding by symbol rather than by name.
 * take_writes must come after the whole walk, since the cutoff set by a reassignment is applied
 * only there.
 */
#include "template_parser/analysis/component_walks.h"

#include <algorithm>
#include <optional>

#include "js/property_key.h"

namespace velto::template_parser {

namespace {

using js::Kind;
using js::Node;

// Keys sit in kids[0] and values in kids[1]. Callers skip a property whose key gives no static
// name.
std::optional<std::string> property_key_name(const Node* prop) {
  return js::static_key_name(prop->kids[0], prop->has(js::kComputed));
}

// The pattern of a parameter, without a default for the parameter as a whole.
const Node* first_parameter_pattern(const Node* params) {
  if (!params || params->count == 0) return nullptr;
  const Node* p = params->kids[0];
  // `({ scope } = {}) => ...` arrives as an assignment pattern around the object pattern; without
  // this step it would yield no fields.
  if (p->kind == Kind::AssignmentPattern) p = p->kids[0];
  return p->kind == Kind::ObjectPattern ? p : nullptr;
}

const Node* strip_defaults(const Node* p) {
  while (p->kind == Kind::AssignmentPattern) p = p->kids[0];
  return p;
}

// A member key written as a single-part template without substitutions.
std::optional<std::string> template_key(const Node* key) {
  if (key->kind != Kind::TemplateLiteral || key->count != 1 || key->kids[0]->has(js::kCookedInvalid))
    return std::nullopt;
  return std::string(key->kids[0]->str);
}

// The property a member expression names when it is known statically:
// `.name` (not a private name), `["name"]` or a plain template key.
std::optional<std::string> member_key_name(const Node* member) {
  const Node* key = member->kids[1];
  if (!member->has(js::kComputed)) {
    if (key->kind == Kind::IdentifierName) return std::string(key->str);
    return std::nullopt;
  }
  if (key->kind == Kind::StringLiteral) return std::string(key->str);
  // Other computed keys, such as `scope[k]`, give no name, so the write is left out.
  return template_key(key);
}

}  // namespace

// For `{ a: x, b: y = 1, c: { d }, ...rest }` this yields a/x and b/y in source order; the nested
// pattern binds no single identifier and is passed over.
std::vector<DestructuredField> collect_destructured_fields(const Node* params) {
  std::vector<DestructuredField> out;
  const Node* pattern = first_parameter_pattern(params);
  if (!pattern) return out;
  for (std::uint32_t i = 0; i < pattern->count; ++i) {
    const Node* prop = pattern->kids[i];
    if (prop->kind != Kind::Property) continue;  // rest element
    auto key = property_key_name(prop);
    if (!key) continue;
    const Node* value = strip_defaults(prop->kids[1]);
    if (value->kind != Kind::BindingIdentifier) continue;
    // The span and symbol are those of the local binding, not of the key: for `{ b: y }` they
    // cover `y`.
    out.push_back({std::move(*key), std::string(value->str), value->start, value->end, value->symbol});
  }
  return out;
}

std::optional<ScopeBinding> find_scope_binding(const Node* params) {
  const Node* pattern = first_parameter_pattern(params);
  if (!pattern) return std::nullopt;
  for (std::uint32_t i = 0; i < pattern->count; ++i) {
    const Node* prop = pattern->kids[i];
    if (prop->kind != Kind::Property) continue;
    auto key = property_key_name(prop);
    if (!key || *key != "scope") continue;
    const Node* value = strip_defaults(prop->kids[1]);
    // A nested pattern such as `scope: { x }` leaves no name for the whole object, so the search
    // goes on to later properties.
    if (value->kind != Kind::BindingIdentifier) continue;
    return ScopeBinding{std::string(value->str), value->symbol};
  }
  return std::nullopt;
}

bool ComponentCallFinder::enter(const Node& n) {
  // The callee is counted among the kids, so fewer than two means a call without arguments.
  if (n.kind != Kind::CallExpression || n.count < 2) return true;
  const Node* callee = js::skip_parens(n.kids[0]);
  // Only the global `$component`: one the script declares or imports does not count.
  if (callee->kind == Kind::IdentifierReference && callee->str == "$component" && callee->symbol == js::kNone &&
      n.kids[1]->kind != Kind::SpreadElement)
    analyze_component_initializer(n.kids[1]);
  // Descending even after a match lets a `$component` call nested in an initializer be found too.
  return true;
}

void ComponentCallFinder::analyze_function(const Node* fn, const Node* params, const Node* body) {
  // The range is recorded first, so an initializer without a usable parameter pattern still gets
  // one.
  initializer_ranges.emplace_back(fn->start, fn->end);
  for (DestructuredField& f : collect_destructured_fields(params)) fields.push_back(std::move(f));
  auto scope = find_scope_binding(params);
  if (!scope) return;
  // One collector serves all statements of the body, so a reassignment in one statement cuts off
  // writes in the following ones.
  ScopeWriteCollector collector(std::move(*scope));
  if (body->kind == Kind::FunctionBody) {
    for (std::uint32_t i = 0; i < body->count; ++i) collector.walk(body->kids[i]);
  } else {
    // An expression body, as in `({ scope }) => scope.n = 1`, is walked whole. Passing `fn` itself
    // would collect nothing, because enter refuses to descend into functions.
    collector.walk(body);
  }
  for (ScopeWrite& w : collector.take_writes()) scope_writes.push_back(std::move(w));
}

// Recurses through `init` properties, so `{ init: ({ scope }) => {} }` reaches the arrow function.
// Any other expression, such as the name of a function, adds nothing, not even a range.
void ComponentCallFinder::analyze_component_initializer(const Node* expr) {
  const Node* e = js::skip_parens(expr);
  switch (e->kind) {
    case Kind::ArrowFunctionExpression: analyze_function(e, e->kids[0], e->kids[1]); return;
    case Kind::FunctionExpression: analyze_function(e, e->kids[1], e->kids[2]); return;
    case Kind::ObjectExpression:
      for (std::uint32_t i = 0; i < e->count; ++i) {
        const Node* prop = e->kids[i];
        if (prop->kind != Kind::Property) continue;
        auto key = property_key_name(prop);
        if (key && *key == "init") analyze_component_initializer(prop->kids[1]);
      }
      return;
    default: return;
  }
}

// In `scope.a = 1; scope = x; scope.b = 2` the keys start at 6 and 30 and the cutoff is 13, so
// only `a` is returned.
std::vector<ScopeWrite> ScopeWriteCollector::take_writes() {
  std::vector<ScopeWrite> out;
  for (ScopeWrite& w : writes_)
    if (!cutoff_set_ || w.key_start < cutoff_) out.push_back(std::move(w));
  writes_.clear();
  return out;
}

bool ScopeWriteCollector::is_scope_reference(const Node* expr) const {
  const Node* e = js::skip_parens(expr);
  // An unresolved name carries kNone, which must not match a binding that has no symbol either.
  // Comparing symbols also keeps out an inner variable that shadows the binding.
  return e->kind == Kind::IdentifierReference && e->symbol != js::kNone && e->symbol == scope_.symbol;
}

void ScopeWriteCollector::record_member_write(const Node& assignment, const Node* member) {
  // Only the object directly before the key counts: in `scope.a.b = 1` it is `scope.a`, so nothing
  // is recorded.
  if (!is_scope_reference(member->kids[0])) return;
  const Node* key = member->kids[1];
  std::optional<std::string> name = member_key_name(member);
  if (!name) return;
  const Node* value = assignment.kids[1];
  writes_.push_back({std::move(*name), key->start, key->end, value->start, value->end});
}

bool ScopeWriteCollector::is_object_assign_call(const Node& call) const {
  const Node* callee = js::skip_parens(call.kids[0]);
  if (callee->kind != Kind::MemberExpression) return false;
  const Node* object = js::skip_parens(callee->kids[0]);
  // The name alone decides: a local binding called Object counts too.
  if (object->kind != Kind::IdentifierReference || object->str != "Object") return false;
  auto name = member_key_name(callee);
  if (!name || *name != "assign" || call.count < 3) return false;
  const Node* target = call.kids[1];
  if (target->kind == Kind::SpreadElement || !is_scope_reference(target)) return false;
  // Only the first source is looked at: `Object.assign(scope, { a: 1 }, { b: 2 })` records `a`
  // alone.
  return call.kids[2]->kind == Kind::ObjectExpression;  // as written, parentheses not looked through
}

void ScopeWriteCollector::record_object_assign_writes(const Node* object) {
  for (std::uint32_t i = 0; i < object->count; ++i) {
    const Node* prop = object->kids[i];
    if (prop->kind != Kind::Property) continue;  // spread
    auto name = property_key_name(prop);
    if (!name) continue;
    const Node* key = prop->kids[0];
    const Node* value = prop->kids[1];
    writes_.push_back({std::move(*name), key->start, key->end, value->start, value->end});
  }
}

bool ScopeWriteCollector::enter(const Node& n) {
  switch (n.kind) {
    case Kind::FunctionDeclaration:
    case Kind::FunctionExpression:
    case Kind::ArrowFunctionExpression:
      // Code in nested functions runs later, if at all: not a direct write.
      return false;
    case Kind::AssignmentExpression: {
      // Compound assignments such as `scope.n += 1` are not recorded, but their operands are still
      // walked.
      if (n.op != js::Tok::Assign) return true;
      const Node* target = js::skip_parens(n.kids[0]);
      if (is_scope_reference(target)) {
        std::uint64_t at = n.start;
        // The smallest start wins whatever the visiting order. Only source position matters, so a
        // reassignment under an `if` cuts off later writes as well.
        cutoff_ = cutoff_set_ ? std::min(cutoff_, at) : at;
        cutoff_set_ = true;
      } else if (target->kind == Kind::MemberExpression) {
        record_member_write(n, target);
      }
      // Walking on into the value lets `scope.a = scope.b = 1` record both keys.
      return true;
    }
    case Kind::CallExpression:
      if (is_object_assign_call(n)) record_object_assign_writes(n.kids[2]);
      return true;
    default: return true;
  }
}

}  // namespace velto::template_parser
