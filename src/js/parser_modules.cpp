/*
 * Parses import and export declarations into tree nodes. Specifiers collect on stack_ above a
 * mark, and a module source, if there is one, is pushed after them and so becomes the last kid.
 * The export paths that introduce names pass them through add_export_name, which uses
 * exported_names_ to refuse repeats across the whole module. An exported function, class or
 * variable declaration is parsed by the ordinary routines first, and its names are then read back
 * from the finished node.
 */
#include "js/parser_impl.h"
#include "js/unicode.h"

namespace velto::js {

namespace {

// Module export names given as strings must be well-formed Unicode.
bool has_lone_surrogate(std::string_view s) {
  // In UTF-8 the surrogates start at ED A0 80, while U+D7FF, just below them, is ED 9F BF, so the
  // second byte decides. Writing the bound as i + 1 < size keeps an empty string from wrapping
  // around.
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) == 0xED && static_cast<unsigned char>(s[i + 1]) >= 0xA0) return true;
  return false;
}

}  // namespace

Node* Parser::parse_module_source() {
  if (!at(Tok::String)) {
    unexpected();
    return invalid();
  }
  return parse_literal();
}

Node* Parser::parse_module_export_name(bool allow_string) {
  if (at(Tok::String) && allow_string) {
    if (has_lone_surrogate(tok_.value)) error_here("export name is not well-formed Unicode");
    return parse_literal();
  }
  return parse_identifier_name();
}

void Parser::add_export_name(std::string_view name, std::uint32_t position) {
  if (!exported_names_.insert(name).second) error("duplicate export name", position);
}

Node* Parser::parse_import_declaration() {
  Node* n = make(Kind::ImportDeclaration, tok_.start);
  next();
  std::size_t mark = stack_.size();
  if (!at(Tok::String)) {
    if (at_identifier() && !at_kw(Kw::From)) {
      Node* spec = make(Kind::ImportDefaultSpecifier, tok_.start);
      Node* local = parse_binding_identifier();
      set_kids(spec, {local});
      stack_.push_back(finish(spec));
      if (!eat(Tok::Comma)) goto from;
    } else if (at_kw(Kw::From)) {
      // `import from from "x"` names a default binding called from
      Token p = peek();
      if (p.type == Tok::Identifier && p.kw == Kw::From) {
        Node* spec = make(Kind::ImportDefaultSpecifier, tok_.start);
        Node* local = parse_binding_identifier();
        set_kids(spec, {local});
        stack_.push_back(finish(spec));
        goto from;
      }
      unexpected();
    }
    if (at(Tok::Star)) {
      Node* spec = make(Kind::ImportNamespaceSpecifier, tok_.start);
      next();
      expect_kw(Kw::As);
      Node* local = parse_binding_identifier();
      set_kids(spec, {local});
      stack_.push_back(finish(spec));
    } else if (at(Tok::LBrace)) {
      next();
      while (!at(Tok::RBrace) && !at(Tok::Eof)) {
        Node* spec = make(Kind::ImportSpecifier, tok_.start);
        // The token is copied because parsing the name consumes it. In `import { x }` the name is
        // also the local binding and needs the stricter identifier check, whereas `import {
        // default as d }` may use a reserved word on the left.
        Token first = tok_;
        Node* imported = parse_module_export_name(true);
        Node* local;
        if (eat_kw(Kw::As)) {
          local = parse_binding_identifier();
        } else {
          if (imported->kind != Kind::IdentifierName) {
            error("string import name needs a local name", imported->start);
            break;
          }
          check_identifier(first, true);
          local = make(Kind::BindingIdentifier, imported->start);
          local->str = imported->str;
          local->end = imported->end;
        }
        set_kids(spec, {imported, local});
        stack_.push_back(finish(spec));
        if (!at(Tok::RBrace)) expect(Tok::Comma);
      }
      expect(Tok::RBrace);
    } else {
      unexpected();
    }
  from:
    expect_kw(Kw::From);
  }
  stack_.push_back(parse_module_source());
  semicolon();
  set_kids(n, mark);
  return finish(n);
}

Node* Parser::parse_export_declaration() {
  std::uint32_t start = tok_.start;
  next();
  if (at(Tok::Star)) {
    Node* n = make(Kind::ExportAllDeclaration, start);
    next();
    // Stays null for a plain `export * from`, which registers no name here; `export * as ns from`
    // registers ns.
    Node* exported = nullptr;
    if (eat_kw(Kw::As)) {
      exported = parse_module_export_name(true);
      add_export_name(exported->str, exported->start);
    }
    expect_kw(Kw::From);
    Node* source = parse_module_source();
    semicolon();
    set_kids(n, {exported, source});
    return finish(n);
  }
  if (at_kw(Kw::Default)) {
    // Shares the set with named exports, so `export { x as default }` beside an `export default`
    // is reported as a duplicate.
    add_export_name("default", tok_.start);
    next();
    Node* n = make(Kind::ExportDefaultDeclaration, start);
    Node* decl;
    bool saved_top = top_level_;
    top_level_ = false;
    if (at_kw(Kw::Function)) {
      decl = parse_function(true, false, tok_.start, true);
    } else if (at_kw(Kw::Class)) {
      decl = parse_class(true, tok_.start, true);
    } else if (at_kw(Kw::Async) && [&] {
                 // Only `async function` on one line is a declaration. Anything else beginning
                 // with async, such as `async () => 1`, is left to parse_assignment and then needs
                 // a semicolon.
                 Token p = peek();
                 return p.type == Tok::Identifier && p.kw == Kw::Function && !p.escaped && !p.newline_before;
               }()) {
      std::uint32_t fstart = tok_.start;
      next();
      decl = parse_function(true, true, fstart, true);
    } else {
      decl = parse_assignment();
      semicolon();
    }
    top_level_ = saved_top;
    set_kids(n, {decl});
    return finish(n);
  }
  Node* n = make(Kind::ExportNamedDeclaration, start);
  if (at(Tok::LBrace)) {
    next();
    std::size_t mark = stack_.size();
    // Whether a `from` follows is known only after the closing brace, so the first token of each
    // specifier is kept for a later check. Entry k belongs to stack_[mark + k]; the two must be
    // pushed in step.
    std::vector<Token> locals;
    while (!at(Tok::RBrace) && !at(Tok::Eof)) {
      Node* spec = make(Kind::ExportSpecifier, tok_.start);
      locals.push_back(tok_);
      Node* local = parse_module_export_name(true);
      Node* exported = local;
      if (eat_kw(Kw::As)) exported = parse_module_export_name(true);
      add_export_name(exported->str, exported->start);
      set_kids(spec, {local, exported});
      stack_.push_back(finish(spec));
      if (!at(Tok::RBrace)) expect(Tok::Comma);
    }
    expect(Tok::RBrace);
    if (at_kw(Kw::From)) {
      next();
      stack_.push_back(parse_module_source());
    } else {
      // Without `from`, the local names are references to this module's bindings.
      for (std::size_t i = mark; i < stack_.size(); ++i) {
        Node* spec = stack_[i];
        Node* local = spec->kids[0];
        const Token& t = locals[i - mark];
        if (local->kind != Kind::IdentifierName) {
          error("string export name needs a from clause", local->start);
          break;
        }
        check_identifier(t, false);
        // In `export { a }` both kids point to the same node. A new reference replaces kids[0],
        // because changing the node in place would alter the exported name too.
        Node* ref = make(Kind::IdentifierReference, local->start);
        ref->str = local->str;
        ref->end = local->end;
        spec->kids[0] = ref;
      }
    }
    semicolon();
    set_kids(n, mark);
    return finish(n);
  }
  Node* decl = nullptr;
  bool saved_top = top_level_;
  top_level_ = false;
  if (at_kw(Kw::Var) || at_kw(Kw::Let) || at_kw(Kw::Const)) {
    std::uint32_t dstart = tok_.start;
    VarKind kind = at_kw(Kw::Var) ? VarKind::Var : at_kw(Kw::Let) ? VarKind::Let : VarKind::Const;
    next();
    decl = parse_variable_declaration(kind, false, dstart);
    semicolon();
    // Finished again after semicolon(), so that the end of the declaration takes in an explicit
    // `;`.
    finish(decl);
  } else if (at_kw(Kw::Function)) {
    decl = parse_function(true, false, tok_.start, false);
  } else if (at_kw(Kw::Class)) {
    decl = parse_class(true, tok_.start, false);
  } else if (at_kw(Kw::Async)) {
    std::uint32_t fstart = tok_.start;
    next();
    if (!at_kw(Kw::Function) || tok_.newline_before) unexpected();
    decl = parse_function(true, true, fstart, false);
  } else {
    unexpected();
  }
  top_level_ = saved_top;
  // After an error the node may be incomplete, so its kids are not read. A declarator keeps its
  // target in kids[0], and `export const {a, b: c} = o` registers a and c. Functions and classes
  // keep their name in kids[0].
  if (decl && !failed_) {
    std::vector<const Node*> names;
    if (decl->kind == Kind::VariableDeclaration) {
      for (std::uint32_t i = 0; i < decl->count; ++i) collect_bound_names(decl->kids[i]->kids[0], names);
    } else if (decl->kids[0]) {
      names.push_back(decl->kids[0]);
    }
    for (const Node* name : names) add_export_name(name->str, name->start);
  }
  set_kids(n, {decl});
  return finish(n);
}

}  // namespace velto::js
