#pragma once
// Scope analysis: scopes with hoisting, a symbol per declared name, every
// identifier reference resolved to its symbol or left unresolved, and the
// early errors that depend on declarations (redeclarations, exports of
// undeclared names).
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "js/ast.h"
#include "js/parser.h"

namespace velto::js {

enum class ScopeKind : std::uint8_t { Module, Function, Arrow, StaticBlock, Block, Catch, Class, FunctionName };

enum class SymbolKind : std::uint8_t {
  Var,
  Let,
  Const,
  Function,
  Class,
  Parameter,
  Import,
  CatchParameter,
  FunctionName,
  ClassName,
  Arguments
};

struct Scope {
  ScopeKind kind;
  std::uint32_t parent;  // kNone for the module scope
  const Node* node;
  bool simple_catch_parameter = false;
};

struct Symbol {
  std::string_view name;
  SymbolKind kind;
  std::uint32_t scope;
  const Node* declaration;              // the BindingIdentifier, or null for implicit ones
  std::vector<const Node*> references;  // IdentifierReference nodes
};

struct UnresolvedName {
  std::string_view name;
  std::vector<const Node*> references;
};

class SemanticModel {
 public:
  std::vector<Scope> scopes;
  std::vector<Symbol> symbols;
  std::vector<UnresolvedName> unresolved;  // in order of first use

  // The symbol an IdentifierReference resolves to, or a BindingIdentifier declares.
  const Symbol* symbol_of(const Node* identifier) const {
    return identifier->symbol == kNone ? nullptr : &symbols[identifier->symbol];
  }
};

struct SemanticResult {
  SemanticModel model;
  std::optional<SyntaxError> error;
};

// Runs over a parsed tree; fills each identifier's `symbol` and each
// scope-making node's `scope`.
SemanticResult analyze_scopes(Tree& tree);

}  // namespace velto::js
