/*
 * Maps token kinds and operators to fixed strings through two independent switches. One gives the
 * kind's name as Python's tokenizer prints it, the other gives the operator's spelling in source.
 * Both return views of string literals, which stay valid for the whole run of the program.
 */
#include "pyast/token.h"

namespace velto::pyast {

// There is no default case: each enumerator has its own return, so a new kind needs a line here or
// it falls through to "?".
std::string_view token_kind_name(TokenKind kind) {
  switch (kind) {
    case TokenKind::EndMarker: return "ENDMARKER";
    case TokenKind::Name: return "NAME";
    case TokenKind::Number: return "NUMBER";
    case TokenKind::String: return "STRING";
    case TokenKind::Newline: return "NEWLINE";
    case TokenKind::Indent: return "INDENT";
    case TokenKind::Dedent: return "DEDENT";
    case TokenKind::Op: return "OP";
    case TokenKind::Comment: return "COMMENT";
    // NL marks a line end that closes no statement, such as one on a blank line or inside
    // brackets; NEWLINE above closes a logical line.
    case TokenKind::NL: return "NL";
    case TokenKind::FStringStart: return "FSTRING_START";
    case TokenKind::FStringMiddle: return "FSTRING_MIDDLE";
    case TokenKind::FStringEnd: return "FSTRING_END";
    case TokenKind::TStringStart: return "TSTRING_START";
    case TokenKind::TStringMiddle: return "TSTRING_MIDDLE";
    case TokenKind::TStringEnd: return "TSTRING_END";
  }
  // Reached only by a value that matches none of the enumerators.
  return "?";
}

// Gives back the spelling that the tokenizer's lex_operator reads for the same value, so the two
// must change together: "//=" is read as DoubleSlashEqual and returned for it.
std::string_view op_text(Op op) {
  switch (op) {
    // Tokens that are not operators carry None, so they get empty text, the same answer as an
    // unmatched value at the end.
    case Op::None: return "";
    case Op::LPar: return "(";
    case Op::RPar: return ")";
    case Op::LSqb: return "[";
    case Op::RSqb: return "]";
    case Op::LBrace: return "{";
    case Op::RBrace: return "}";
    case Op::Colon: return ":";
    case Op::Comma: return ",";
    case Op::Semi: return ";";
    case Op::Dot: return ".";
    case Op::Ellipsis: return "...";
    case Op::Arrow: return "->";
    case Op::ColonEqual: return ":=";
    case Op::Exclamation: return "!";
    case Op::At: return "@";
    case Op::Plus: return "+";
    case Op::Minus: return "-";
    case Op::Star: return "*";
    case Op::Slash: return "/";
    case Op::DoubleSlash: return "//";
    case Op::Percent: return "%";
    case Op::DoubleStar: return "**";
    case Op::VBar: return "|";
    case Op::Amper: return "&";
    case Op::CircumFlex: return "^";
    case Op::Tilde: return "~";
    case Op::LeftShift: return "<<";
    case Op::RightShift: return ">>";
    case Op::Less: return "<";
    case Op::Greater: return ">";
    case Op::EqEqual: return "==";
    case Op::NotEqual: return "!=";
    case Op::LessEqual: return "<=";
    case Op::GreaterEqual: return ">=";
    case Op::Equal: return "=";
    case Op::PlusEqual: return "+=";
    case Op::MinusEqual: return "-=";
    case Op::StarEqual: return "*=";
    case Op::SlashEqual: return "/=";
    case Op::DoubleSlashEqual: return "//=";
    case Op::PercentEqual: return "%=";
    case Op::DoubleStarEqual: return "**=";
    case Op::VBarEqual: return "|=";
    case Op::AmperEqual: return "&=";
    case Op::CircumFlexEqual: return "^=";
    case Op::LeftShiftEqual: return "<<=";
    case Op::RightShiftEqual: return ">>=";
    case Op::AtEqual: return "@=";
  }
  return "";
}

}  // namespace velto::pyast
