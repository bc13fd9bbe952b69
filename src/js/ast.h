#pragma once
// Syntax tree. Every node has a kind, a UTF-8 byte span into the parsed text
// and its children in source order (absent optional children are null), so
// walks and comparisons need no per-kind code.
#include <cstdint>
#include <string_view>
#include <vector>

#include "js/token.h"

namespace velto::js {

// One line per group of kinds, as laid out by hand.
// clang-format off
#define VELTO_JS_NODE_KINDS(X)                                                         \
  X(Invalid) X(Program)                                                                \
  /* identifiers */                                                                    \
  X(IdentifierReference) X(BindingIdentifier) X(IdentifierName) X(PrivateIdentifier)  \
  X(LabelIdentifier)                                                                   \
  /* literals */                                                                       \
  X(NullLiteral) X(BooleanLiteral) X(NumericLiteral) X(BigIntLiteral) X(StringLiteral) \
  X(RegExpLiteral) X(TemplateLiteral) X(TemplateElement)                               \
  /* expressions: op holds the operator token where there is one */                    \
  X(ThisExpression) X(Super) X(ArrayExpression) X(ObjectExpression) X(Property)        \
  X(SpreadElement) X(FunctionExpression) X(ArrowFunctionExpression) X(ClassExpression) \
  X(TaggedTemplateExpression) X(MemberExpression) X(CallExpression) X(NewExpression)   \
  X(ChainExpression) X(ImportExpression) X(MetaProperty) X(UpdateExpression)           \
  X(UnaryExpression) X(BinaryExpression) X(LogicalExpression)                          \
  X(ConditionalExpression) X(AssignmentExpression) X(SequenceExpression)               \
  X(YieldExpression) X(AwaitExpression) X(ParenthesizedExpression)                     \
  /* patterns */                                                                       \
  X(ObjectPattern) X(ArrayPattern) X(RestElement) X(AssignmentPattern)                 \
  /* functions and classes */                                                          \
  X(FormalParameters) X(FunctionBody) X(ClassBody) X(MethodDefinition)                 \
  X(PropertyDefinition) X(StaticBlock)                                                 \
  /* statements */                                                                     \
  X(ExpressionStatement) X(Directive) X(BlockStatement) X(EmptyStatement)              \
  X(DebuggerStatement) X(VariableDeclaration) X(VariableDeclarator)                    \
  X(FunctionDeclaration) X(ClassDeclaration) X(ReturnStatement) X(IfStatement)         \
  X(ForStatement) X(ForInStatement) X(ForOfStatement) X(WhileStatement)                \
  X(DoWhileStatement) X(BreakStatement) X(ContinueStatement) X(ThrowStatement)         \
  X(TryStatement) X(CatchClause) X(SwitchStatement) X(SwitchCase)                      \
  X(LabeledStatement)                                                                  \
  /* modules */                                                                        \
  X(ImportDeclaration) X(ImportSpecifier) X(ImportDefaultSpecifier)                    \
  X(ImportNamespaceSpecifier) X(ExportNamedDeclaration) X(ExportDefaultDeclaration)    \
  X(ExportAllDeclaration) X(ExportSpecifier)
// clang-format on

enum class Kind : std::uint8_t {
#define VELTO_JS_ENUM(k) k,
  VELTO_JS_NODE_KINDS(VELTO_JS_ENUM)
#undef VELTO_JS_ENUM
};

const char* kind_name(Kind k);

// Node flags; which ones apply depends on the kind.
enum NodeFlag : std::uint32_t {
  kComputed = 1 << 0,         // Property, MethodDefinition, PropertyDefinition, MemberExpression
  kShorthand = 1 << 1,        // Property
  kMethod = 1 << 2,           // Property
  kGetter = 1 << 3,           // Property, MethodDefinition
  kSetter = 1 << 4,           // Property, MethodDefinition
  kStatic = 1 << 5,           // class members
  kAsync = 1 << 6,            // functions
  kGenerator = 1 << 7,        // functions
  kOptional = 1 << 8,         // MemberExpression, CallExpression: written with ?.
  kPrefix = 1 << 9,           // UpdateExpression
  kExpressionBody = 1 << 10,  // ArrowFunctionExpression
  kConstructor = 1 << 11,     // MethodDefinition
  kTail = 1 << 12,            // TemplateElement
  kCookedInvalid = 1 << 13,   // TemplateElement in a tagged template
  kBoolTrue = 1 << 14,        // BooleanLiteral
  kAwait = 1 << 15,           // ForOfStatement: for await
  kTrailingComma = 1 << 16,   // literals and argument covers: ends with a comma
  kDerived = 1 << 17,         // class with an extends clause
};

// VariableDeclaration kinds, kept in `op`.
enum class VarKind : std::uint16_t { Var = 0, Let = 1, Const = 2 };

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct Node {
  Kind kind = Kind::Invalid;
  Tok op = Tok::Eof;
  std::uint16_t height = 1;  // longest path down to a leaf, counting this node
  std::uint32_t flags = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t count = 0;  // number of children
  Node** kids = nullptr;
  // Identifier name (escapes decoded), string value, template cooked text,
  // number text, regexp pattern, directive text.
  std::string_view str;
  std::string_view raw;  // template raw text, regexp flags
  double number = 0;
  std::uint32_t symbol = kNone;  // identifiers: the symbol after scope analysis
  std::uint32_t scope = kNone;   // scope-making nodes: their scope

  bool has(NodeFlag f) const { return (flags & f) != 0; }
  Node* kid(std::uint32_t i) const { return i < count ? kids[i] : nullptr; }
};

// Looks through any number of enclosing parentheses.
inline const Node* skip_parens(const Node* n) {
  while (n && n->kind == Kind::ParenthesizedExpression) n = n->kids[0];
  return n;
}

// Appends the BindingIdentifier nodes that a binding pattern declares.
void collect_bound_names(const Node* pattern, std::vector<const Node*>& out);

/* Child layout by kind (in source order):
   Program: statements            FunctionExpression/Declaration: [id?, FormalParameters, FunctionBody]
   ArrowFunctionExpression: [FormalParameters, FunctionBody or expression]
   ClassExpression/Declaration: [id?, superclass?, ClassBody]
   Property: [key, value]          MethodDefinition: [key, FunctionExpression]
   PropertyDefinition: [key, value?]   MemberExpression: [object, property]
   CallExpression/NewExpression: [callee, arguments...]   TaggedTemplate: [tag, TemplateLiteral]
   TemplateLiteral: [TemplateElement, expr, TemplateElement, ...]
   Unary/Update/Await/Yield/Spread/Rest/Paren/Chain/Import/Throw/Return: [argument?]
   Binary/Logical/Assignment/AssignmentPattern: [left, right]  Conditional: [test, then, else]
   MetaProperty: [IdentifierName, IdentifierName]
   VariableDeclaration: declarators   VariableDeclarator: [id, init?]
   If: [test, then, else?]   For: [init?, test?, update?, body]   ForIn/ForOf: [left, right, body]
   While: [test, body]   DoWhile: [body, test]   Break/Continue: [label?]
   Try: [block, CatchClause?, finalizer?]   CatchClause: [param?, body]
   Switch: [discriminant, SwitchCase...]   SwitchCase: [test or null, statements...]
   Labeled: [label, body]   ExpressionStatement: [expr]   Directive: [StringLiteral]
   ImportDeclaration: [specifiers..., source]   ImportSpecifier: [imported, local]
   ImportDefault/NamespaceSpecifier: [local]
   ExportNamedDeclaration: [declaration] or [ExportSpecifier..., source?]
   ExportSpecifier: [local, exported]   ExportDefault: [declaration or expression]
   ExportAll: [exported?, source] */

}  // namespace velto::js
