#pragma once
#include <cstdint>
#include <string_view>

#include "js/keywords.h"

namespace velto::js {

enum class Tok : std::uint8_t {
  Eof,
  Identifier,   // also keywords; the parser compares the decoded name
  PrivateName,  // #name
  Number,
  BigInt,
  String,
  Template,  // a whole template part: `...` or `...${ or }...${ or }...`
  RegExp,
  // punctuators
  LBrace,
  RBrace,
  LParen,
  RParen,
  LBracket,
  RBracket,
  Dot,
  Ellipsis,
  Semicolon,
  Comma,
  Question,
  QuestionDot,
  Colon,
  Arrow,
  Lt,
  Gt,
  Le,
  Ge,
  EqEq,
  NotEq,
  EqEqEq,
  NotEqEq,
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  StarStar,
  PlusPlus,
  MinusMinus,
  Shl,
  Shr,
  UShr,
  Amp,
  Pipe,
  Caret,
  Bang,
  Tilde,
  AmpAmp,
  PipePipe,
  QQ,
  Assign,
  PlusAssign,
  MinusAssign,
  StarAssign,
  SlashAssign,
  PercentAssign,
  StarStarAssign,
  ShlAssign,
  ShrAssign,
  UShrAssign,
  AmpAssign,
  PipeAssign,
  CaretAssign,
  AmpAmpAssign,
  PipePipeAssign,
  QQAssign,
};

const char* tok_text(Tok t);

inline bool is_assign_op(Tok t) { return t >= Tok::Assign && t <= Tok::QQAssign; }

struct Token {
  Tok type = Tok::Eof;
  bool newline_before = false;
  bool escaped = false;         // identifier written with \u escapes
  bool template_tail = false;   // template part ends with a backtick
  bool cooked_invalid = false;  // template part with a bad escape
  bool legacy_octal = false;    // string with \0-\9 octal style escape or number like 07
  Kw kw = Kw::None;             // identifiers: the word, escaped or not
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string_view value;  // identifier name, string/template cooked text, regexp pattern, number text
  std::string_view raw;    // template raw text, regexp flags
  double number = 0;
};

}  // namespace velto::js
