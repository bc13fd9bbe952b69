#pragma once
// Typed syntax tree of Python expressions. Nodes live in an Arena; every node
// carries its half-open UTF-8 byte range in the parsed text.
#include <cstdint>
#include <span>
#include <string_view>

#include "text/bump_arena.h"

namespace velto::pyast {

using Arena = BumpArena;

// Numbered in the order of Python's own `ast` expression classes; the two
// template-string kinds come last.
enum class ExprKind : std::uint8_t {
  BoolOp,
  NamedExpr,
  BinOp,
  UnaryOp,
  Lambda,
  IfExp,
  Dict,
  Set,
  ListComp,
  SetComp,
  DictComp,
  GeneratorExp,
  Await,
  Yield,
  YieldFrom,
  Compare,
  Call,
  FormattedValue,
  JoinedStr,
  Constant,
  Attribute,
  Subscript,
  Starred,
  Name,
  List,
  Tuple,
  Slice,
  TemplateStr,
  Interpolation,
};

enum class BoolOpKind : std::uint8_t { And, Or };
enum class BinOpKind : std::uint8_t {
  Add,
  Sub,
  Mult,
  MatMult,
  Div,
  Mod,
  Pow,
  LShift,
  RShift,
  BitOr,
  BitXor,
  BitAnd,
  FloorDiv
};
enum class UnaryOpKind : std::uint8_t { Invert, Not, UAdd, USub };
enum class CmpOpKind : std::uint8_t { Eq, NotEq, Lt, LtE, Gt, GtE, Is, IsNot, In, NotIn };
enum class ConstKind : std::uint8_t { None, True, False, Ellipsis, Int, Float, Complex, Str, Bytes };

std::string_view expr_kind_name(ExprKind k);
std::string_view binop_text(BinOpKind k);
std::string_view binop_name(BinOpKind k);
std::string_view unaryop_name(UnaryOpKind k);
std::string_view cmpop_text(CmpOpKind k);
std::string_view cmpop_name(CmpOpKind k);

struct Expr {
  ExprKind kind;
  std::uint32_t start;
  std::uint32_t end;
  std::uint32_t height;  // 1 for a leaf; bounded by the parser
};

// Arena-held array of pointers; elements may be null where Python's tree
// has an absent entry (a `**` item's key, a keyword-only default).
template <class T>
struct List {
  T** data = nullptr;
  std::uint32_t size = 0;
  T** begin() const { return data; }
  T** end() const { return data + size; }
  T*& operator[](std::size_t i) const { return data[i]; }
  bool empty() const { return size == 0; }
};

using ExprList = List<Expr>;

struct Name : Expr {
  std::string_view id;
};

// How a string literal was written, so it can be written back alike.
struct StringStyle {
  char quote = '\'';  // ' or "
  bool triple = false;
  bool raw = false;
  bool u_prefix = false;
  bool upper_prefix = false;  // R, B, F rather than r, b, f
};

struct Constant : Expr {
  ConstKind value_kind;
  // Int/Float/Complex: the literal as written. Str: the decoded value in
  // UTF-8 (a lone surrogate from an escape in its 3-byte form). Bytes: one
  // char per byte. None/True/False/Ellipsis: the keyword.
  std::string_view text;
  StringStyle style;
  bool built = false;  // made by a rewrite rather than read from source
};

struct Attribute : Expr {
  Expr* value;
  std::string_view attr;
};

struct Subscript : Expr {
  Expr* value;
  Expr* index;
};

struct Slice : Expr {
  Expr* lower;  // each may be null
  Expr* upper;
  Expr* step;
};

struct Keyword {
  std::string_view arg;  // empty for `**value`
  Expr* value;
  std::uint32_t start, end;
};

struct Call : Expr {
  Expr* func;
  ExprList args;
  List<Keyword> keywords;
};

struct NamedExpr : Expr {
  Expr* target;
  Expr* value;
};

struct Arg {
  std::string_view name;
  std::uint32_t start, end;
};

struct Arguments {
  List<Arg> posonly;
  List<Arg> args;
  Arg* vararg;  // null when absent
  List<Arg> kwonly;
  ExprList kw_defaults;  // one per kwonly, null where none
  Arg* kwarg;
  ExprList defaults;  // for the last len(defaults) of posonly + args
};

struct Lambda : Expr {
  Arguments* args;
  Expr* body;
};

struct Comprehension {
  Expr* target;
  Expr* iter;
  ExprList ifs;
  bool is_async;
};

struct Comp : Expr {  // ListComp, SetComp, GeneratorExp, DictComp
  Expr* elt;          // the key for DictComp
  Expr* value;        // DictComp only
  List<Comprehension> generators;
};

struct BoolOp : Expr {
  BoolOpKind op;
  ExprList values;
};

struct BinOp : Expr {
  BinOpKind op;
  Expr* left;
  Expr* right;
};

struct UnaryOp : Expr {
  UnaryOpKind op;
  Expr* operand;
};

struct IfExp : Expr {
  Expr* test;
  Expr* body;
  Expr* orelse;
};

struct Dict : Expr {
  ExprList keys;  // null key for `**value`
  ExprList values;
};

struct Sequence : Expr {  // Set, List, Tuple
  ExprList elts;
  bool parenthesized;  // Tuple written inside its own parentheses
};

struct Compare : Expr {
  Expr* left;
  CmpOpKind* ops;
  ExprList comparators;
};

struct Unary : Expr {  // Starred, Await, Yield (value may be null), YieldFrom
  Expr* value;
};

struct JoinedStr : Expr {  // also TemplateStr
  ExprList values;         // Constant (Str) and FormattedValue / Interpolation
};

struct FormattedValue : Expr {  // also Interpolation
  Expr* value;
  int conversion;               // -1, 's', 'r' or 'a'
  JoinedStr* format_spec;       // null when absent
  std::string_view expr_text;   // the source of the expression (t-strings)
  std::string_view debug_text;  // "x=" of a self-documenting field, else empty
};

template <class T>
T* as(Expr* e) {
  return static_cast<T*>(e);
}
template <class T>
const T* as(const Expr* e) {
  return static_cast<const T*>(e);
}

// Calls f(Expr*&) on every direct child slot that is not null, in source order.
template <class F>
void for_each_child(Expr* e, F&& f);

}  // namespace velto::pyast

#include "pyast/ast_children.h"
