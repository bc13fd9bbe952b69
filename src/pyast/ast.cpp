/*
 * Turns the enum values of the expression tree into text. The *_name functions give the class
 * names of Python's `ast` module, and the *_text functions give the operator as written in source.
 * Each is a plain switch with no shared state, and the views it returns point at string literals,
 * so they stay valid for the whole run and need no arena.
 */
#include "pyast/ast.h"

namespace velto::pyast {

// Several kinds share one struct, such as List, Tuple and Set in Sequence, so the kind is what
// tells them apart, not the C++ type.
std::string_view expr_kind_name(ExprKind k) {
  switch (k) {
    case ExprKind::BoolOp: return "BoolOp";
    case ExprKind::NamedExpr: return "NamedExpr";
    case ExprKind::BinOp: return "BinOp";
    case ExprKind::UnaryOp: return "UnaryOp";
    case ExprKind::Lambda: return "Lambda";
    case ExprKind::IfExp: return "IfExp";
    case ExprKind::Dict: return "Dict";
    case ExprKind::Set: return "Set";
    case ExprKind::ListComp: return "ListComp";
    case ExprKind::SetComp: return "SetComp";
    case ExprKind::DictComp: return "DictComp";
    case ExprKind::GeneratorExp: return "GeneratorExp";
    case ExprKind::Await: return "Await";
    case ExprKind::Yield: return "Yield";
    case ExprKind::YieldFrom: return "YieldFrom";
    case ExprKind::Compare: return "Compare";
    case ExprKind::Call: return "Call";
    case ExprKind::FormattedValue: return "FormattedValue";
    case ExprKind::JoinedStr: return "JoinedStr";
    case ExprKind::Constant: return "Constant";
    case ExprKind::Attribute: return "Attribute";
    case ExprKind::Subscript: return "Subscript";
    case ExprKind::Starred: return "Starred";
    case ExprKind::Name: return "Name";
    case ExprKind::List: return "List";
    case ExprKind::Tuple: return "Tuple";
    case ExprKind::Slice: return "Slice";
    case ExprKind::TemplateStr: return "TemplateStr";
    case ExprKind::Interpolation: return "Interpolation";
  }
  // Reached only for a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new kind lacks a case.
  return "?";
}

// Gives the bare symbol without spaces around it; a caller that wants them adds them. MatMult
// gives "@" here and "MatMult" from binop_name.
std::string_view binop_text(BinOpKind k) {
  switch (k) {
    case BinOpKind::Add: return "+";
    case BinOpKind::Sub: return "-";
    case BinOpKind::Mult: return "*";
    case BinOpKind::MatMult: return "@";
    case BinOpKind::Div: return "/";
    case BinOpKind::Mod: return "%";
    case BinOpKind::Pow: return "**";
    case BinOpKind::LShift: return "<<";
    case BinOpKind::RShift: return ">>";
    case BinOpKind::BitOr: return "|";
    case BinOpKind::BitXor: return "^";
    case BinOpKind::BitAnd: return "&";
    case BinOpKind::FloorDiv: return "//";
  }
  return "?";
}

// Must cover the same enumerators as binop_text: a new operator needs a case in both.
std::string_view binop_name(BinOpKind k) {
  switch (k) {
    case BinOpKind::Add: return "Add";
    case BinOpKind::Sub: return "Sub";
    case BinOpKind::Mult: return "Mult";
    case BinOpKind::MatMult: return "MatMult";
    case BinOpKind::Div: return "Div";
    case BinOpKind::Mod: return "Mod";
    case BinOpKind::Pow: return "Pow";
    case BinOpKind::LShift: return "LShift";
    case BinOpKind::RShift: return "RShift";
    case BinOpKind::BitOr: return "BitOr";
    case BinOpKind::BitXor: return "BitXor";
    case BinOpKind::BitAnd: return "BitAnd";
    case BinOpKind::FloorDiv: return "FloorDiv";
  }
  return "?";
}

// UAdd and USub keep the sign operators apart from the binary Add and Sub, which have the same
// symbols.
std::string_view unaryop_name(UnaryOpKind k) {
  switch (k) {
    case UnaryOpKind::Invert: return "Invert";
    case UnaryOpKind::Not: return "Not";
    case UnaryOpKind::UAdd: return "UAdd";
    case UnaryOpKind::USub: return "USub";
  }
  return "?";
}

// `is not` and `not in` are single operators of two words. No outer spaces are included, so the
// caller must put them around word operators: joining a, "in" and b directly would give the name
// "ainb".
std::string_view cmpop_text(CmpOpKind k) {
  switch (k) {
    case CmpOpKind::Eq: return "==";
    case CmpOpKind::NotEq: return "!=";
    case CmpOpKind::Lt: return "<";
    case CmpOpKind::LtE: return "<=";
    case CmpOpKind::Gt: return ">";
    case CmpOpKind::GtE: return ">=";
    case CmpOpKind::Is: return "is";
    case CmpOpKind::IsNot: return "is not";
    case CmpOpKind::In: return "in";
    case CmpOpKind::NotIn: return "not in";
  }
  return "?";
}

// Class-name counterpart of cmpop_text: NotIn gives "NotIn" here and "not in" there.
std::string_view cmpop_name(CmpOpKind k) {
  switch (k) {
    case CmpOpKind::Eq: return "Eq";
    case CmpOpKind::NotEq: return "NotEq";
    case CmpOpKind::Lt: return "Lt";
    case CmpOpKind::LtE: return "LtE";
    case CmpOpKind::Gt: return "Gt";
    case CmpOpKind::GtE: return "GtE";
    case CmpOpKind::Is: return "Is";
    case CmpOpKind::IsNot: return "IsNot";
    case CmpOpKind::In: return "In";
    case CmpOpKind::NotIn: return "NotIn";
  }
  return "?";
}

}  // namespace velto::pyast
