#pragma once
// Token records of the Python tokenizer. Tokens keep byte ranges only; their
// text is a slice of the source they came from.
#include <cstdint>
#include <string_view>

namespace velto::pyast {

enum class TokenKind : std::uint8_t {
  EndMarker,
  Name,
  Number,
  String,
  Newline,
  Indent,
  Dedent,
  Op,
  Comment,
  NL,
  FStringStart,
  FStringMiddle,
  FStringEnd,
  TStringStart,
  TStringMiddle,
  TStringEnd,
};

enum class Op : std::uint8_t {
  None,
  LPar,
  RPar,
  LSqb,
  RSqb,
  LBrace,
  RBrace,
  Colon,
  Comma,
  Semi,
  Dot,
  Ellipsis,
  Arrow,
  ColonEqual,
  Exclamation,
  At,
  Plus,
  Minus,
  Star,
  Slash,
  DoubleSlash,
  Percent,
  DoubleStar,
  VBar,
  Amper,
  CircumFlex,
  Tilde,
  LeftShift,
  RightShift,
  Less,
  Greater,
  EqEqual,
  NotEqual,
  LessEqual,
  GreaterEqual,
  Equal,
  PlusEqual,
  MinusEqual,
  StarEqual,
  SlashEqual,
  DoubleSlashEqual,
  PercentEqual,
  DoubleStarEqual,
  VBarEqual,
  AmperEqual,
  CircumFlexEqual,
  LeftShiftEqual,
  RightShiftEqual,
  AtEqual,
};

struct Token {
  TokenKind kind;
  Op op;  // Op::None unless kind == TokenKind::Op
  std::uint32_t start;
  std::uint32_t end;

  std::string_view text(std::string_view source) const { return source.substr(start, end - start); }
};

// The name Python's own tokenizer gives the kind ("NAME", "OP", ...).
std::string_view token_kind_name(TokenKind kind);
std::string_view op_text(Op op);

}  // namespace velto::pyast
