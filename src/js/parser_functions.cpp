/*
 * Parses functions, methods, arrows and classes into tree nodes. Function-like routines move ctx_
 * aside, install a fresh FunctionContext, parse the body, run check_parameters and put ctx_ back;
 * arrows differ in that their parameters were read beforehand as a cover node. parse_function_body
 * reports its directive through body_has_use_strict_, which must be read before another body is
 * parsed. Classes push an entry on classes_, where members record private names until the closing
 * brace decides which uses are declared. Lists of kids grow on the shared stack_ above a mark
 * taken before the list starts.
 */
#include <algorithm>
#include <unordered_set>

#include "js/parser_impl.h"

namespace velto::js {

// A missing name is accepted for expressions and for `export default function () {}`, and leaves
// the first kid null. Keep the name first: parse_export_declaration reads kids[0] to learn the
// exported name.
Node* Parser::parse_function(bool declaration, bool is_async, std::uint32_t start, bool default_export) {
  expect_kw(Kw::Function);
  bool is_generator = eat(Tok::Star);
  Node* fn = make(declaration ? Kind::FunctionDeclaration : Kind::FunctionExpression, start);
  if (is_async) fn->flags |= kAsync;
  if (is_generator) fn->flags |= kGenerator;
  Node* id = nullptr;
  if (at_identifier()) {
    id = parse_binding_identifier();
  } else if (declaration && !default_export) {
    unexpected();
    return invalid();
  }
  FunctionContext saved = std::move(ctx_);
  ctx_ = FunctionContext{};
  ctx_.await_allowed = is_async;
  ctx_.yield_allowed = is_generator;
  ctx_.in_function = true;
  ctx_.new_target = true;
  std::uint32_t saved_yield = last_yield_or_await_;
  Node* params = parse_formal_parameters();
  Node* body = parse_function_body();
  check_parameters(params, body_has_use_strict_);
  // Drops positions recorded inside the nested function, so the enclosing code sees its own latest
  // yield or await again.
  last_yield_or_await_ = saved_yield;
  ctx_ = std::move(saved);
  set_kids(fn, {id, params, body});
  return finish(fn);
}

// Runs with the key already consumed, so the function node starts at the parameter list and its
// name kid is null. accessor is 0 for a plain method, 1 for a getter, 2 for a setter.
Node* Parser::parse_method_function(bool is_async, bool is_generator, int accessor, bool is_constructor, bool derived) {
  Node* fn = make(Kind::FunctionExpression, tok_.start);
  if (is_async) fn->flags |= kAsync;
  if (is_generator) fn->flags |= kGenerator;
  FunctionContext saved = std::move(ctx_);
  ctx_ = FunctionContext{};
  ctx_.await_allowed = is_async;
  ctx_.yield_allowed = is_generator;
  ctx_.in_function = true;
  ctx_.new_target = true;
  ctx_.super_property = true;
  ctx_.super_call = is_constructor && derived;
  std::uint32_t saved_yield = last_yield_or_await_;
  Node* params = parse_formal_parameters();
  if (accessor == 1 && params->count != 0) error("getter must not have parameters", params->start);
  // The count test must come first, because kids[0] exists only if there is a parameter. `set
  // x(...v)` passes it with count 1 and is caught by the kind.
  if (accessor == 2 && (params->count != 1 || params->kids[0]->kind == Kind::RestElement))
    error("setter must have exactly one parameter", params->start);
  Node* body = parse_function_body();
  check_parameters(params, body_has_use_strict_);
  last_yield_or_await_ = saved_yield;
  ctx_ = std::move(saved);
  set_kids(fn, {nullptr, params, body});
  return finish(fn);
}

Node* Parser::parse_formal_parameters() {
  Node* params = make(Kind::FormalParameters, tok_.start);
  expect(Tok::LParen);
  bool saved_params = ctx_.in_parameters;
  bool saved_no_in = no_in_;
  // The function may sit in a for-loop head where no_in_ is set, but inside its parentheses `in`
  // is an ordinary operator again, as in `(a = "k" in o)`.
  no_in_ = false;
  ctx_.in_parameters = true;
  std::size_t mark = stack_.size();
  while (!at(Tok::RParen) && !at(Tok::Eof)) {
    if (at(Tok::Ellipsis)) {
      stack_.push_back(parse_binding_rest());
      if (!at(Tok::RParen)) error_here("rest parameter must be last");
      break;
    }
    stack_.push_back(parse_binding_element());
    if (!at(Tok::RParen)) expect(Tok::Comma);
  }
  expect(Tok::RParen);
  ctx_.in_parameters = saved_params;
  no_in_ = saved_no_in;
  set_kids(params, mark);
  return finish(params);
}

Node* Parser::parse_function_body() {
  // Declarations reach here without passing a statement or expression guard.
  DepthGuard guard(*this);
  Node* body = make(Kind::FunctionBody, tok_.start);
  expect(Tok::LBrace);
  bool saved_top = top_level_;
  bool saved_no_in = no_in_;
  top_level_ = false;
  no_in_ = false;
  std::size_t mark = stack_.size();
  // Held in a local because functions nested in this body overwrite body_has_use_strict_ while the
  // statements are parsed. The member is set afterwards, so the caller reads the value for this
  // body.
  bool use_strict = false;
  parse_directives_and_statements(true, &use_strict);
  expect(Tok::RBrace);
  top_level_ = saved_top;
  no_in_ = saved_no_in;
  body_has_use_strict_ = use_strict;
  set_kids(body, mark);
  return finish(body);
}

// A default value, pattern or rest element makes the list non-simple; an empty list is simple.
// Duplicates are sought across nested patterns too: `(a, [b, a])` collects a, b, a and reports the
// second a.
void Parser::check_parameters(Node* params, bool strict_body) {
  bool simple = true;
  for (std::uint32_t i = 0; i < params->count; ++i)
    if (params->kids[i]->kind != Kind::BindingIdentifier) simple = false;
  if (strict_body && !simple) {
    error("use strict directive in function with non-simple parameters", params->start);
    return;
  }
  std::vector<const Node*> names;
  collect_bound_names(params, names);
  if (names.size() < 2) return;
  std::unordered_set<std::string_view> seen;
  for (const Node* name : names) {
    if (!seen.insert(name->str).second) {
      error("duplicate parameter name", name->start);
      return;
    }
  }
}

// cover holds the parameters as parsed before the `=>` was reached. Its kids are rewritten in
// place into binding targets, and the same node becomes the arrow's parameter list. The current
// token must be the arrow on entry.
Node* Parser::parse_arrow_function(Node* cover, std::uint32_t start) {
  bool is_async = cover->has(kAsync);
  for (std::uint32_t i = 0; i < cover->count; ++i) {
    Node* p = cover->kids[i];
    if (p->kind == Kind::SpreadElement) p->kind = Kind::RestElement;
    // A trailing comma leaves no kid behind, so the flag is what exposes `(...r,) =>`, while the
    // index test catches `(...r, a) =>`.
    if (p->kind == Kind::RestElement && (i + 1 != cover->count || cover->has(kTrailingComma))) {
      error("rest parameter must be last", p->start);
      return invalid();
    }
    cover->kids[i] = to_assignment_target(p, true, true);
  }
  cover->flags &= ~(kAsync | kTrailingComma);
  if (!at(Tok::Arrow) || tok_.newline_before) {
    unexpected();
    return invalid();
  }
  next();
  Node* fn = make(Kind::ArrowFunctionExpression, start);
  if (is_async) fn->flags |= kAsync;
  FunctionContext saved = std::move(ctx_);
  ctx_ = FunctionContext{};
  ctx_.await_allowed = is_async;
  ctx_.in_function = true;
  // Arrows have no new.target, super or arguments of their own, so these permissions carry over.
  // yield_allowed does not: an arrow inside a generator cannot yield on its behalf.
  ctx_.new_target = saved.new_target;
  ctx_.super_property = saved.super_property;
  ctx_.super_call = saved.super_call;
  ctx_.arguments_banned = saved.arguments_banned;
  std::uint32_t saved_yield = last_yield_or_await_;
  Node* body;
  bool use_strict = false;
  if (at(Tok::LBrace)) {
    body = parse_function_body();
    use_strict = body_has_use_strict_;
  } else {
    // no_in_ is left alone here, so it still applies to an expression body in a for-loop head;
    // parse_function_body clears it for a braced one.
    fn->flags |= kExpressionBody;
    body = parse_assignment();
  }
  check_parameters(cover, use_strict);
  last_yield_or_await_ = saved_yield;
  ctx_ = std::move(saved);
  set_kids(fn, {cover, body});
  return finish(fn);
}

// Needs an open class on classes_. For `get #x` followed by `set #x`, the first call stores kind 1
// and the second, arriving with kind 2, turns the entry into 3. A further `get #x` matches neither
// pair and is a duplicate, as is a static getter beside an instance setter.
void Parser::declare_private(std::string_view name, int kind, bool is_static, std::uint32_t position) {
  auto& declared = classes_.back().declared;
  auto& index = classes_.back().index;
  auto found = index.find(name);
  if (found != index.end()) {
    auto& d = declared[found->second];
    // A getter and a setter of the same staticness may share a name.
    if (((d.kind == 1 && kind == 2) || (d.kind == 2 && kind == 1)) && d.is_static == is_static) {
      d.kind = 3;
      return;
    }
    error("duplicate private name", position);
    return;
  }
  index.emplace(name, declared.size());
  declared.push_back({name, kind, is_static});
}

Node* Parser::parse_class(bool declaration, std::uint32_t start, bool default_export) {
  DepthGuard guard(*this);
  expect_kw(Kw::Class);
  Node* cls = make(declaration ? Kind::ClassDeclaration : Kind::ClassExpression, start);
  Node* id = nullptr;
  if (at_identifier() && !at_kw(Kw::Extends)) {
    id = parse_binding_identifier();
  } else if (declaration && !default_export) {
    unexpected();
    return invalid();
  }
  Node* heritage = nullptr;
  if (eat_kw(Kw::Extends)) {
    heritage = parse_lhs(true);
    if (heritage->kind == Kind::FormalParameters) {
      error("unexpected arrow function", heritage->start);
      return invalid();
    }
    cls->flags |= kDerived;
  }
  Node* body = make(Kind::ClassBody, tok_.start);
  expect(Tok::LBrace);
  // Opened after the heritage expression, so a private name used in `extends` counts as a use in
  // the enclosing class, not in this one.
  classes_.emplace_back();
  bool saved_top = top_level_;
  bool saved_no_in = no_in_;
  top_level_ = false;
  no_in_ = false;
  std::size_t mark = stack_.size();
  bool has_constructor = false;
  while (!at(Tok::RBrace) && !at(Tok::Eof)) {
    if (eat(Tok::Semicolon)) continue;
    stack_.push_back(parse_class_member(heritage != nullptr, has_constructor));
  }
  expect(Tok::RBrace);
  top_level_ = saved_top;
  no_in_ = saved_no_in;
  set_kids(body, mark);
  finish(body);
  // Private names used but not declared here belong to an enclosing class.
  ClassPrivateNames names = std::move(classes_.back());
  // Popped before the loop below, so that classes_.back() there is the enclosing class and an
  // empty vector means no outer class is left to declare the name.
  classes_.pop_back();
  std::unordered_set<std::string_view> declared;
  for (const auto& d : names.declared) declared.insert(d.name);
  // Matching waits for the closing brace, which lets a method mention `#x` above its declaration.
  // A use of an outer class's name moves up one level per closed class and keeps its position for
  // the error.
  for (const PrivateNameUse& use : names.used) {
    if (declared.count(use.name)) continue;
    if (classes_.empty()) error("undeclared private name", use.position);
    else classes_.back().used.push_back(use);
  }
  set_kids(cls, {id, heritage, body});
  return finish(cls);
}

// Looks one token past static, async, get and set: they are modifiers if a name can follow,
// otherwise the member's own name, as in `get() {}` or `static = 1`. has_constructor is shared by
// the members of one class body to catch a second constructor.
Node* Parser::parse_class_member(bool derived, bool& has_constructor) {
  std::uint32_t start = tok_.start;
  bool is_static = false, is_async = false, is_generator = false;
  int accessor = 0;
  auto name_follows = [](const Token& t) {
    return t.type == Tok::Identifier || t.type == Tok::String || t.type == Tok::Number || t.type == Tok::BigInt ||
           t.type == Tok::LBracket || t.type == Tok::PrivateName || t.type == Tok::Star;
  };
  if (at_kw(Kw::Static)) {
    Token n = peek();
    if (n.type == Tok::LBrace) {
      // static initialization block
      next();
      Node* block = make(Kind::StaticBlock, start);
      next();
      FunctionContext saved = std::move(ctx_);
      ctx_ = FunctionContext{};
      ctx_.new_target = true;
      ctx_.super_property = true;
      ctx_.arguments_banned = true;
      std::size_t mark = stack_.size();
      while (!at(Tok::RBrace) && !at(Tok::Eof)) stack_.push_back(parse_statement_list_item());
      expect(Tok::RBrace);
      ctx_ = std::move(saved);
      set_kids(block, mark);
      return finish(block);
    }
    if (name_follows(n)) {
      is_static = true;
      next();
    }
  }
  if (at_kw(Kw::Async)) {
    Token n = peek();
    // A line break after async makes it a field named async, and the next line a separate member.
    if (name_follows(n) && !n.newline_before) {
      is_async = true;
      next();
    }
  }
  if (!is_async && (at_kw(Kw::Get) || at_kw(Kw::Set))) {
    Token n = peek();
    if (name_follows(n) && n.type != Tok::Star) {
      accessor = at_kw(Kw::Get) ? 1 : 2;
      next();
    }
  }
  if (at(Tok::Star)) {
    is_generator = true;
    next();
  }
  std::uint32_t flags = 0;
  Node* key;
  bool is_private = at(Tok::PrivateName);
  if (is_private) {
    key = make(Kind::PrivateIdentifier, tok_.start);
    key->str = tok_.value;
    next();
    finish(key);
    if (key->str == "constructor") error("#constructor is not allowed", key->start);
  } else {
    key = parse_property_name(flags);
  }
  bool computed = (flags & kComputed) != 0;
  // `'constructor'() {}` is the constructor, but `['constructor']() {}` is an ordinary method
  // because a computed key is not known while parsing.
  auto key_is = [&](std::string_view name) {
    return !computed && !is_private && (key->kind == Kind::IdentifierName || key->kind == Kind::StringLiteral) &&
           key->str == name;
  };
  // A modifier other than static commits the member to being a method, so `async x;` comes here
  // and fails on the missing parenthesis.
  if (at(Tok::LParen) || is_async || is_generator || accessor) {
    bool is_constructor = !is_static && key_is("constructor");
    if (is_constructor) {
      if (accessor || is_async || is_generator) error("constructor cannot be special", key->start);
      if (has_constructor) error("duplicate constructor", key->start);
      has_constructor = true;
    }
    if (is_static && key_is("prototype")) error("static prototype method", key->start);
    if (is_private) declare_private(key->str, accessor, is_static, key->start);
    Node* fn = parse_method_function(is_async, is_generator, accessor, is_constructor, derived);
    Node* m = make(Kind::MethodDefinition, start);
    m->flags |= flags;
    if (is_static) m->flags |= kStatic;
    if (accessor == 1) m->flags |= kGetter;
    if (accessor == 2) m->flags |= kSetter;
    if (is_constructor) m->flags |= kConstructor;
    set_kids(m, {key, fn});
    return finish(m);
  }
  // field
  if (key_is("constructor")) error("class field named constructor", key->start);
  if (is_static && key_is("prototype")) error("static field named prototype", key->start);
  if (is_private) declare_private(key->str, 0, is_static, key->start);
  Node* value = nullptr;
  if (eat(Tok::Assign)) {
    // The initializer is parsed like a method body of its own: super.x is allowed, but await,
    // yield and `arguments` of the surrounding function are not.
    FunctionContext saved = std::move(ctx_);
    ctx_ = FunctionContext{};
    ctx_.new_target = true;
    ctx_.super_property = true;
    ctx_.arguments_banned = true;
    std::uint32_t saved_yield = last_yield_or_await_;
    value = parse_assignment();
    last_yield_or_await_ = saved_yield;
    ctx_ = std::move(saved);
  }
  semicolon();
  Node* field = make(Kind::PropertyDefinition, start);
  field->flags |= flags;
  if (is_static) field->flags |= kStatic;
  set_kids(field, {key, value});
  return finish(field);
}

}  // namespace velto::js
