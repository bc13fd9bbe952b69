/*
 * Builds the scope and symbol tables for a parsed tree in two walks that share one name table. The
 * first walk creates scopes and declares names, hoisting vars outward and recording the first
 * redeclaration error. Exported names are then checked against the module scope, and the second
 * walk looks up identifier references from their own scope outward. The second walk relies on the
 * scope indices the first one stored on the nodes, so it runs only once declaring has finished
 * without an error.
 */
#include "js/scope.h"

#include <functional>

namespace velto::js {

namespace {

// The view does not own its text, so the text behind the identifier names has to outlive the
// table.
struct ScopeName {
  std::uint32_t scope;
  std::string_view name;
  bool operator==(const ScopeName& o) const { return scope == o.scope && name == o.name; }
};

struct ScopeNameHash {
  std::size_t operator()(const ScopeName& k) const { return std::hash<std::string_view>()(k.name) * 31 + k.scope; }
};

// An entry can exist with no symbol: a var passing through a block leaves only the flag there.
// Lookups therefore have to test `symbol`, not just whether the key is present.
struct Entry {
  std::uint32_t symbol = kNone;
  bool var_through = false;  // a var of this name is hoisted through or into the scope
};

// Function is left out because whether it clashes with a var depends on the scope it sits in;
// declare_var decides that case.
bool is_lexical(SymbolKind k) {
  return k == SymbolKind::Let || k == SymbolKind::Const || k == SymbolKind::Class || k == SymbolKind::Import;
}

// Hoisting of a var stops at these scopes. The module scope is the root and counts as one, which
// is what ends the parentless loop in declare_var.
bool is_var_scope(ScopeKind k) {
  return k == ScopeKind::Module || k == ScopeKind::Function || k == ScopeKind::Arrow || k == ScopeKind::StaticBlock;
}

class Analyzer {
 public:
  explicit Analyzer(SemanticResult& result) : r_(result), m_(result.model) {}

  // The module scope must be created first, since check_exports looks names up under scope index
  // 0. Declaring everything before resolving lets a use come ahead of its declaration, as in `f();
  // function f() {}`.
  void run(Node* program) {
    std::uint32_t module = new_scope(ScopeKind::Module, kNone, program);
    program->scope = module;
    for (std::uint32_t i = 0; i < program->count; ++i) declare_in(program->kids[i], module);
    if (failed()) return;
    check_exports(program);
    if (failed()) return;
    for (std::uint32_t i = 0; i < program->count; ++i) resolve_in(program->kids[i], module);
  }

 private:
  bool failed() const { return r_.error.has_value(); }
  // Only the first error is kept; later calls leave it untouched.
  void error(const char* message, std::uint32_t position) {
    if (!r_.error) r_.error = SyntaxError{message, position};
  }

  // Scopes are passed around as indices because this push_back can move the vector and invalidate
  // references to its elements.
  std::uint32_t new_scope(ScopeKind kind, std::uint32_t parent, const Node* node) {
    m_.scopes.push_back({kind, parent, node});
    return static_cast<std::uint32_t>(m_.scopes.size() - 1);
  }

  // A null id stands for the implicit `arguments` symbol, which has no declaring node. The caller
  // has to store the returned index in names_ itself.
  std::uint32_t add_symbol(Node* id, SymbolKind kind, std::uint32_t scope) {
    m_.symbols.push_back({id ? id->str : std::string_view("arguments"), kind, scope, id, {}});
    auto s = static_cast<std::uint32_t>(m_.symbols.size() - 1);
    if (id) id->symbol = s;
    return s;
  }

  // let, const, class, import, and functions in blocks and at module level.
  void declare_lexical(Node* id, SymbolKind kind, std::uint32_t scope) {
    Entry& e = names_[{scope, id->str}];
    // The flag catches `{ var x; let x; }`: the var's symbol lives in an outer scope, but it
    // passed through this block, so the let still clashes.
    if (e.symbol != kNone || e.var_through) {
      error("redeclaration of a lexical binding", id->start);
      return;
    }
    e.symbol = add_symbol(id, kind, scope);
  }

  // Parameters and function declarations at the top of a function body.
  void declare_var_like(Node* id, SymbolKind kind, std::uint32_t scope) {
    Entry& e = names_[{scope, id->str}];
    // A repeat reuses the first symbol, which keeps its kind and declaration node. A function
    // named like a parameter therefore shares the Parameter symbol.
    if (e.symbol != kNone) {
      Symbol& s = m_.symbols[e.symbol];
      if (is_lexical(s.kind)) {
        error("redeclaration of a lexical binding", id->start);
        return;
      }
      id->symbol = e.symbol;
      return;
    }
    e.symbol = add_symbol(id, kind, scope);
  }

  // Walks outward from the var's own scope to the nearest var scope, checking for a clash and
  // leaving a mark at each step. For `{ let x; { var x; } }` the inner block is only marked, then
  // the outer block's let raises the error.
  void declare_var(Node* id, std::uint32_t scope) {
    for (std::uint32_t s = scope;; s = m_.scopes[s].parent) {
      const Scope& sc = m_.scopes[s];
      Entry& e = names_[{s, id->str}];
      if (e.symbol != kNone) {
        const Symbol& sym = m_.symbols[e.symbol];
        // A var may repeat a simple catch parameter, except in a for-of head.
        bool allowed_catch = sym.kind == SymbolKind::CatchParameter && sc.simple_catch_parameter && !in_for_of_head_;
        // Functions clash with a var in blocks and at module level, where they were declared as
        // lexical. Directly in a function body both may share a name, and the var then reuses the
        // function's symbol.
        if (!allowed_catch && (is_lexical(sym.kind) || (sym.kind == SymbolKind::Function && !is_var_scope(sc.kind)) ||
                               sym.kind == SymbolKind::CatchParameter ||
                               (sym.kind == SymbolKind::Function && sc.kind == ScopeKind::Module))) {
          error("redeclaration of a lexical binding", id->start);
          return;
        }
      }
      e.var_through = true;
      if (is_var_scope(sc.kind)) {
        if (e.symbol == kNone) e.symbol = add_symbol(id, SymbolKind::Var, s);
        else if (m_.symbols[e.symbol].kind != SymbolKind::CatchParameter) id->symbol = e.symbol;
        else id->symbol = add_symbol(id, SymbolKind::Var, s);
        return;
      }
    }
  }

  // Declares only the names a pattern binds. Callers pass the pattern to declare_in afterwards, so
  // that functions and classes inside its default values get scopes too.
  void declare_pattern(Node* pattern, SymbolKind kind, std::uint32_t scope) {
    std::vector<const Node*> names;
    collect_bound_names(pattern, names);
    for (const Node* n : names) {
      Node* id = const_cast<Node*>(n);
      switch (kind) {
        case SymbolKind::Var: declare_var(id, scope); break;
        case SymbolKind::Parameter: declare_var_like(id, kind, scope); break;
        default: declare_lexical(id, kind, scope); break;
      }
      if (failed()) return;
    }
  }

  void declare_function_name(Node* fn, std::uint32_t scope) {
    Node* id = fn->kids[0];
    if (!id) return;
    ScopeKind k = m_.scopes[scope].kind;
    // The module scope is absent here although it is a var scope: a function at module level is
    // declared as lexical, so a second one of the same name is an error.
    if (k == ScopeKind::Function || k == ScopeKind::Arrow || k == ScopeKind::StaticBlock)
      declare_var_like(id, SymbolKind::Function, scope);
    else declare_lexical(id, SymbolKind::Function, scope);
  }

  // Declares the function's parameters and body in a new scope.
  void declare_function(Node* fn, std::uint32_t outer) {
    bool arrow = fn->kind == Kind::ArrowFunctionExpression;
    std::uint32_t parent = outer;
    Node* params = arrow ? fn->kids[0] : fn->kids[1];
    Node* body = arrow ? fn->kids[1] : fn->kids[2];
    // The expression's own name gets a separate scope outside the function scope, so parameters
    // and body declarations can shadow it. `(function f() { let f; })` is therefore no
    // redeclaration.
    if (fn->kind == Kind::FunctionExpression && fn->kids[0]) {
      parent = new_scope(ScopeKind::FunctionName, outer, fn);
      Node* id = fn->kids[0];
      names_[{parent, id->str}].symbol = add_symbol(id, SymbolKind::FunctionName, parent);
    }
    std::uint32_t scope = new_scope(arrow ? ScopeKind::Arrow : ScopeKind::Function, parent, fn);
    fn->scope = scope;
    // Parameters go in before the body and share its scope, so `function f(a) { let a; }` finds
    // the existing symbol and fails.
    declare_pattern(params, SymbolKind::Parameter, scope);
    // Expressions in default values can hold functions and classes.
    for (std::uint32_t i = 0; i < params->count; ++i) declare_in(params->kids[i], scope);
    if (body->kind == Kind::FunctionBody) {
      for (std::uint32_t i = 0; i < body->count; ++i) declare_in(body->kids[i], scope);
    } else {
      declare_in(body, scope);
    }
  }

  void declare_statements(Node* n, std::uint32_t first, std::uint32_t scope) {
    for (std::uint32_t i = first; i < n->count; ++i) declare_in(n->kids[i], scope);
  }

  // Null children are accepted, so optional parts need no check at the call sites. After an error
  // each further call returns at once, which winds the walk down.
  void declare_in(Node* n, std::uint32_t scope) {
    if (!n || failed()) return;
    switch (n->kind) {
      case Kind::FunctionDeclaration:
        // The name belongs to the enclosing scope, while parameters and body go into the
        // function's own.
        declare_function_name(n, scope);
        declare_function(n, scope);
        return;
      case Kind::FunctionExpression:
      case Kind::ArrowFunctionExpression: declare_function(n, scope); return;
      case Kind::ClassDeclaration:
      case Kind::ClassExpression: {
        if (n->kind == Kind::ClassDeclaration && n->kids[0]) declare_lexical(n->kids[0], SymbolKind::Class, scope);
        std::uint32_t cs = new_scope(ScopeKind::Class, scope, n);
        n->scope = cs;
        if (n->kids[0]) {
          // The inner binding of the class name; the outer one keeps the declaration node.
          std::uint32_t sym = m_.symbols.size();
          // Pushed directly because add_symbol would overwrite the node's symbol, which for a
          // declaration already points to the outer binding.
          m_.symbols.push_back({n->kids[0]->str, SymbolKind::ClassName, cs, n->kids[0], {}});
          names_[{cs, n->kids[0]->str}].symbol = sym;
          if (n->kind == Kind::ClassExpression) n->kids[0]->symbol = sym;
        }
        declare_in(n->kids[1], cs);
        declare_in(n->kids[2], cs);
        return;
      }
      case Kind::StaticBlock: {
        std::uint32_t s = new_scope(ScopeKind::StaticBlock, scope, n);
        n->scope = s;
        declare_statements(n, 0, s);
        return;
      }
      case Kind::BlockStatement: {
        std::uint32_t s = new_scope(ScopeKind::Block, scope, n);
        n->scope = s;
        declare_statements(n, 0, s);
        return;
      }
      case Kind::SwitchStatement: {
        // The switched value is outside the block scope, while all cases share that one scope:
        // `case 1: let x; case 2: let x;` is a redeclaration.
        declare_in(n->kids[0], scope);
        std::uint32_t s = new_scope(ScopeKind::Block, scope, n);
        n->scope = s;
        declare_statements(n, 1, s);
        return;
      }
      case Kind::SwitchCase: declare_statements(n, 0, scope); return;
      case Kind::ForStatement:
      case Kind::ForInStatement:
      case Kind::ForOfStatement: {
        Node* init = n->kids[0];
        std::uint32_t s = scope;
        // Only let and const heads open a loop scope. With a var or a plain expression the node's
        // scope stays unset and everything is declared in the surrounding scope.
        if (init && init->kind == Kind::VariableDeclaration && static_cast<VarKind>(init->op) != VarKind::Var) {
          s = new_scope(ScopeKind::Block, scope, n);
          n->scope = s;
        }
        // With this flag set, `catch (e) { for (var e of a) {} }` is rejected, while the for-in
        // form passes. It has to be cleared before the body is walked, where the exception for
        // catch parameters applies again.
        in_for_of_head_ = n->kind == Kind::ForOfStatement;
        declare_in(init, s);
        in_for_of_head_ = false;
        declare_statements(n, 1, s);
        return;
      }
      case Kind::CatchClause: {
        std::uint32_t s = new_scope(ScopeKind::Catch, scope, n);
        n->scope = s;
        Node* param = n->kids[0];
        if (param) {
          // Set before the body is walked, because declare_var reads it there: `catch (e) { var e;
          // }` is allowed and `catch ({e}) { var e; }` is not.
          m_.scopes[s].simple_catch_parameter = param->kind == Kind::BindingIdentifier;
          declare_pattern(param, SymbolKind::CatchParameter, s);
          declare_in(param, s);
        }
        Node* body = n->kids[1];
        body->scope = s;  // the catch body shares the parameter scope
        // The body's statements are walked directly, since passing the block itself to declare_in
        // would open another scope and let `catch (e) { let e; }` through.
        declare_statements(body, 0, s);
        return;
      }
      case Kind::VariableDeclaration: {
        auto kind = static_cast<VarKind>(n->op);
        SymbolKind sk = kind == VarKind::Var   ? SymbolKind::Var
                        : kind == VarKind::Let ? SymbolKind::Let
                                               : SymbolKind::Const;
        for (std::uint32_t i = 0; i < n->count; ++i) {
          Node* d = n->kids[i];
          declare_pattern(d->kids[0], sk, scope);
          declare_in(d->kids[0], scope);
          declare_in(d->kids[1], scope);
        }
        return;
      }
      case Kind::ImportDeclaration:
        // Skips the last child. Writing the test as `i + 1 < count` also copes with a count of 0,
        // where subtracting could wrap. Within a specifier the last child is the local name, so `a
        // as b` declares b.
        for (std::uint32_t i = 0; i + 1 < n->count; ++i) {
          Node* spec = n->kids[i];
          declare_lexical(spec->kids[spec->count - 1], SymbolKind::Import, scope);
        }
        return;
      default:
        for (std::uint32_t i = 0; i < n->count; ++i) declare_in(n->kids[i], scope);
        return;
    }
  }

  // Since all declarations are already in the table, `export { a }; let a;` passes. Only
  // module-scope entries count; a name declared in a nested block does not satisfy an export.
  void check_exports(Node* program) {
    for (std::uint32_t i = 0; i < program->count; ++i) {
      Node* s = program->kids[i];
      if (s->kind != Kind::ExportNamedDeclaration || s->count == 0 || !s->kids[0] ||
          s->kids[0]->kind != Kind::ExportSpecifier)
        continue;
      if (s->kids[s->count - 1]->kind == Kind::StringLiteral) continue;  // re-export from another module
      for (std::uint32_t k = 0; k < s->count; ++k) {
        Node* local = s->kids[k]->kids[0];
        auto it = names_.find({0, local->str});
        if (it == names_.end() || it->second.symbol == kNone) {
          error("export of an undeclared name", local->start);
          return;
        }
      }
    }
  }

  void resolve(Node* ref, std::uint32_t scope) {
    for (std::uint32_t s = scope; s != kNone; s = m_.scopes[s].parent) {
      auto it = names_.find({s, ref->str});
      // An entry holding only the var mark is passed over, so in `{ var x; x; }` the search goes
      // on to the scope where the var's symbol lives.
      if (it != names_.end() && it->second.symbol != kNone) {
        ref->symbol = it->second.symbol;
        m_.symbols[ref->symbol].references.push_back(ref);
        return;
      }
      // Ordinary functions have an implicit `arguments` binding.
      if (m_.scopes[s].kind == ScopeKind::Function && ref->str == "arguments") {
        Entry& e = names_[{s, ref->str}];
        e.symbol = add_symbol(nullptr, SymbolKind::Arguments, s);
        ref->symbol = e.symbol;
        m_.symbols[ref->symbol].references.push_back(ref);
        return;
      }
    }
    auto it = unresolved_index_.find(ref->str);
    if (it == unresolved_index_.end()) {
      // The size is read before the push, so it equals the index the new entry will get: 0 for the
      // first unresolved name, 1 for the second.
      unresolved_index_.emplace(ref->str, m_.unresolved.size());
      m_.unresolved.push_back({ref->str, {ref}});
    } else {
      m_.unresolved[it->second].references.push_back(ref);
    }
  }

  // Follows the same scope choices as declare_in, switching scope wherever a node carries one.
  // Both must be changed together, or references would be looked up from the wrong scope.
  void resolve_in(Node* n, std::uint32_t scope) {
    if (!n) return;
    if (n->kind == Kind::IdentifierReference) {
      resolve(n, scope);
      return;
    }
    if (n->scope != kNone) {
      if (n->kind == Kind::SwitchStatement) {
        // Resolved outside the switch's block, so in `switch (x) { case 0: let x; }` the first x
        // refers to an outer binding.
        resolve_in(n->kids[0], scope);
        for (std::uint32_t i = 1; i < n->count; ++i) resolve_in(n->kids[i], n->scope);
        return;
      }
      if (n->kind == Kind::CatchClause) {
        resolve_in(n->kids[0], n->scope);
        Node* body = n->kids[1];
        for (std::uint32_t i = 0; i < body->count; ++i) resolve_in(body->kids[i], n->scope);
        return;
      }
      if (n->kind == Kind::ClassDeclaration || n->kind == Kind::ClassExpression) {
        resolve_in(n->kids[1], n->scope);
        resolve_in(n->kids[2], n->scope);
        return;
      }
      // Blocks, static blocks, arrows and let or const loops go on to the general loop below with
      // the new scope. In `for (let x of x)` the second x thus resolves to the loop's own binding.
      scope = n->scope;
      if (n->kind == Kind::FunctionExpression || n->kind == Kind::FunctionDeclaration) {
        resolve_in(n->kids[1], scope);
        resolve_in(n->kids[2], scope);
        return;
      }
    }
    for (std::uint32_t i = 0; i < n->count; ++i) resolve_in(n->kids[i], scope);
  }

  SemanticResult& r_;
  // Refers into r_.model, so the result passed to the constructor must outlive the analyzer.
  SemanticModel& m_;
  std::unordered_map<ScopeName, Entry, ScopeNameHash> names_;
  // Maps a name to its index in m_.unresolved, which groups all uses of that name under one entry.
  std::unordered_map<std::string_view, std::size_t> unresolved_index_;
  bool in_for_of_head_ = false;
};

}  // namespace

// When an error is set, the model may be partial and its symbols have no references, because run
// returns before resolving.
SemanticResult analyze_scopes(Tree& tree) {
  SemanticResult result;
  if (!tree.program) {
    result.error = SyntaxError{"nothing to analyze", 0};
    return result;
  }
  Analyzer analyzer(result);
  analyzer.run(tree.program);
  return result;
}

}  // namespace velto::js
