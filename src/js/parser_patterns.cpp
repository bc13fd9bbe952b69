/*
 * Builds destructuring patterns in two ways. Where a declaration or parameter is expected,
 * parse_binding_target and the bracket parsers read the tokens directly and call each other for
 * nested patterns. Where an expression turns out to be an assignment target or arrow parameters,
 * to_assignment_target walks the finished tree and changes node kinds in place. Both ways give the
 * same node shapes. Child lists of unknown length are gathered on the shared stack_ above a mark
 * taken beforehand, then handed to set_kids with that mark.
 */
#include "js/parser_impl.h"

namespace velto::js {

// BindingIdentifier or a destructuring pattern, as in declarations and parameters.
Node* Parser::parse_binding_target() {
  // Every nested bracket comes back through this function, so one guard here covers both the array
  // and the object parser.
  DepthGuard guard(*this);
  if (failed_) return invalid();
  std::uint32_t start = tok_.start;
  if (at(Tok::LBracket) || at(Tok::LBrace)) {
    // `in` is an operator again inside the brackets, even in a for head.
    bool saved = no_in_;
    no_in_ = false;
    Node* n = at(Tok::LBracket) ? parse_array_binding_pattern(start) : parse_object_binding_pattern(start);
    // In `for (const [a = "x" in o] in p)` the first `in` is an operator, but the second must end
    // the declaration again.
    no_in_ = saved;
    return n;
  }
  return parse_binding_identifier();
}

// `...target` in a parameter list or array pattern; the caller checks it is last.
Node* Parser::parse_binding_rest() {
  Node* rest = make(Kind::RestElement, tok_.start);
  next();
  // No default is read here: in `[...a = 1]` the `=` stays current and the array parser reports
  // that the rest is not last.
  Node* target = parse_binding_target();
  set_kids(rest, {target});
  return finish(rest);
}

Node* Parser::parse_array_binding_pattern(std::uint32_t start) {
  Node* n = make(Kind::ArrayPattern, start);
  next();
  std::size_t mark = stack_.size();
  while (!at(Tok::RBracket) && !at(Tok::Eof)) {
    if (at(Tok::Comma)) {
      next();
      // A hole becomes a null child. `[a,,]` gives {a, null}: the first comma is consumed as the
      // separator after `a`, the second lands here.
      stack_.push_back(nullptr);
      continue;
    }
    if (at(Tok::Ellipsis)) {
      stack_.push_back(parse_binding_rest());
      if (!at(Tok::RBracket)) error_here("rest element must be last");
      break;
    }
    stack_.push_back(parse_binding_element());
    if (!at(Tok::RBracket)) expect(Tok::Comma);
  }
  expect(Tok::RBracket);
  set_kids(n, mark);
  return finish(n);
}

Node* Parser::parse_object_binding_pattern(std::uint32_t start) {
  {
    Node* n = make(Kind::ObjectPattern, start);
    next();
    std::size_t mark = stack_.size();
    while (!at(Tok::RBrace) && !at(Tok::Eof)) {
      if (at(Tok::Ellipsis)) {
        Node* rest = make(Kind::RestElement, tok_.start);
        next();
        // Object rest takes a plain name only, while array rest may hold another pattern.
        Node* target = parse_binding_identifier();
        set_kids(rest, {target});
        stack_.push_back(finish(rest));
        if (!at(Tok::RBrace)) error_here("rest element must be last");
        break;
      }
      Node* prop = make(Kind::Property, tok_.start);
      // Copied because parse_property_name moves past the key, and the shorthand check below still
      // needs its token.
      Token key_tok = tok_;
      std::uint32_t flags = 0;
      Node* key = parse_property_name(flags);
      prop->flags |= flags;
      Node* value;
      if (eat(Tok::Colon)) {
        value = parse_binding_element();
      } else if (key->kind == Kind::IdentifierName && !(flags & kComputed)) {
        check_identifier(key_tok, true);
        prop->flags |= kShorthand;
        // The name gets a second node, so `{a = 1}` becomes a Property with key `a` and value
        // AssignmentPattern(a, 1). Quoted, numeric and computed keys cannot be shorthand and need
        // the colon.
        Node* id = make(Kind::BindingIdentifier, key->start);
        id->str = key->str;
        id->end = key->end;
        value = id;
        if (at(Tok::Assign)) {
          next();
          Node* def = parse_assignment();
          Node* pattern = make(Kind::AssignmentPattern, key->start);
          set_kids(pattern, {id, def});
          value = finish(pattern);
        }
      } else {
        unexpected();
        break;
      }
      set_kids(prop, {key, value});
      stack_.push_back(finish(prop));
      if (!at(Tok::RBrace)) expect(Tok::Comma);
    }
    expect(Tok::RBrace);
    set_kids(n, mark);
    return finish(n);
  }
}

Node* Parser::parse_binding_element() {
  std::uint32_t start = tok_.start;
  Node* target = parse_binding_target();
  // Without a default the bare target is returned, so callers see either a target or an
  // AssignmentPattern around one.
  if (!at(Tok::Assign)) return target;
  next();
  Node* def = parse_assignment();
  Node* n = make(Kind::AssignmentPattern, start);
  set_kids(n, {target, def});
  return finish(n);
}

bool Parser::is_simple_target(const Node* n) const {
  // Parentheses do not matter here: `((a))` counts the same as `a`.
  n = skip_parens(n);
  if (n->kind == Kind::IdentifierReference) return n->str != "eval" && n->str != "arguments";
  return n->kind == Kind::MemberExpression;
}

void Parser::check_simple_assign_target(Node* n) {
  if (!is_simple_target(n)) error("invalid assignment target", n->start);
}

// Reinterprets an expression parsed under the cover grammar as an assignment
// pattern (binding = false) or as arrow-function parameters (binding = true).
Node* Parser::to_assignment_target(Node* n, bool binding, bool nested) {
  DepthGuard guard(*this);
  if (failed_) return n;
  switch (n->kind) {
    case Kind::IdentifierReference:
    case Kind::BindingIdentifier:
      if (n->str == "eval" || n->str == "arguments") {
        error("eval or arguments cannot be assigned in strict mode", n->start);
        return n;
      }
      if (binding) n->kind = Kind::BindingIdentifier;
      return n;
    case Kind::MemberExpression:
      // Arrow parameters introduce new names, so `a.b` is valid only for assignment, and even then
      // not as `a?.b`.
      if (binding) error("invalid binding target", n->start);
      else if (n->has(kOptional)) error("invalid assignment target", n->start);
      return n;
    case Kind::ParenthesizedExpression: {
      // Only a parenthesized simple target may be assigned, never bound.
      if (binding) {
        error("invalid binding target", n->start);
        return n;
      }
      const Node* inner = skip_parens(n);
      if (!is_simple_target(inner)) error("invalid assignment target", n->start);
      return n;
    }
    case Kind::ObjectExpression:
    case Kind::ObjectPattern: {
      n->kind = Kind::ObjectPattern;
      for (std::uint32_t i = 0; i < n->count; ++i) {
        Node* p = n->kids[i];
        if (p->kind == Kind::SpreadElement || p->kind == Kind::RestElement) {
          // A trailing comma leaves no child behind, so `{...a,}` is recognised by the flag and
          // `{...a, b}` by the index.
          if (i + 1 != n->count || n->has(kTrailingComma)) {
            error("rest element must be last", p->start);
            return n;
          }
          p->kind = Kind::RestElement;
          Node* arg = p->kids[0];
          const Node* bare = skip_parens(arg);
          if (bare->kind != Kind::IdentifierReference && bare->kind != Kind::BindingIdentifier &&
              !(bare->kind == Kind::MemberExpression && !binding)) {
            error("invalid rest element", arg->start);
            return n;
          }
          p->kids[0] = to_assignment_target(arg, binding, true);
          continue;
        }
        if (p->kind != Kind::Property || p->has(kMethod) || p->has(kGetter) || p->has(kSetter)) {
          error("invalid destructuring target", p->start);
          return n;
        }
        // Only the value is a target; the key in kids[0] stays as it was parsed.
        p->kids[1] = to_assignment_target(p->kids[1], binding, true);
      }
      n->flags &= ~kTrailingComma;
      return n;
    }
    case Kind::ArrayExpression:
    case Kind::ArrayPattern: {
      n->kind = Kind::ArrayPattern;
      for (std::uint32_t i = 0; i < n->count; ++i) {
        Node* e = n->kids[i];
        if (!e) continue;
        if (e->kind == Kind::SpreadElement || e->kind == Kind::RestElement) {
          if (i + 1 != n->count || (e->kind == Kind::SpreadElement && n->has(kTrailingComma))) {
            error("rest element must be last", e->start);
            return n;
          }
          e->kind = Kind::RestElement;
          // Must come before the recursive call, which would accept `a = 1` as a nested default.
          if (e->kids[0]->kind == Kind::AssignmentExpression || e->kids[0]->kind == Kind::AssignmentPattern) {
            error("rest element cannot have a default", e->start);
            return n;
          }
          e->kids[0] = to_assignment_target(e->kids[0], binding, true);
          continue;
        }
        n->kids[i] = to_assignment_target(e, binding, true);
      }
      n->flags &= ~kTrailingComma;
      return n;
    }
    case Kind::AssignmentExpression:
      // Inside a pattern `a = 1` is a target with its default. At the outermost level, or with an
      // operator such as `+=`, it falls through to the error at the end.
      if (!nested || n->op != Tok::Assign) break;
      n->kind = Kind::AssignmentPattern;
      n->op = Tok::Eof;
      n->kids[0] = to_assignment_target(n->kids[0], binding, true);
      return n;
    case Kind::AssignmentPattern:
      if (!nested) break;
      n->kids[0] = to_assignment_target(n->kids[0], binding, true);
      return n;
    case Kind::RestElement:
      if (!binding) break;
      n->kids[0] = to_assignment_target(n->kids[0], binding, true);
      return n;
    default: break;
  }
  error(binding ? "invalid binding target" : "invalid assignment target", n->start);
  return n;
}

}  // namespace velto::js
