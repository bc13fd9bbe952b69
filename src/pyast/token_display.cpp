/*
 * Builds readable names for tokens, and the "Kind:text" descriptions made from them. The token's
 * kind picks the name directly in most cases; operators go on to a switch over their Op value,
 * while names and numbers are told apart by their source text. The names are fixed strings, and
 * only the full description allocates. A separate test sorts out the kinds that carry no code.
 */
#include "pyast/token_display.h"

#include <array>

namespace velto::pyast {

namespace {

// The strings cannot be derived from the enumerators, because some differ: LPar gives "Lpar",
// Arrow gives "Rarrow" and VBar gives "Vbar". Changing one changes the descriptions built from it.
std::string_view op_display_name(Op op) {
  switch (op) {
    case Op::None: return "Op";
    case Op::LPar: return "Lpar";
    case Op::RPar: return "Rpar";
    case Op::LSqb: return "Lsqb";
    case Op::RSqb: return "Rsqb";
    case Op::LBrace: return "Lbrace";
    case Op::RBrace: return "Rbrace";
    case Op::Colon: return "Colon";
    case Op::Comma: return "Comma";
    case Op::Semi: return "Semi";
    case Op::Dot: return "Dot";
    case Op::Ellipsis: return "Ellipsis";
    case Op::Arrow: return "Rarrow";
    case Op::ColonEqual: return "ColonEqual";
    case Op::Exclamation: return "Exclamation";
    case Op::At: return "At";
    case Op::Plus: return "Plus";
    case Op::Minus: return "Minus";
    case Op::Star: return "Star";
    case Op::Slash: return "Slash";
    case Op::DoubleSlash: return "DoubleSlash";
    case Op::Percent: return "Percent";
    case Op::DoubleStar: return "DoubleStar";
    case Op::VBar: return "Vbar";
    case Op::Amper: return "Amper";
    case Op::CircumFlex: return "CircumFlex";
    case Op::Tilde: return "Tilde";
    case Op::LeftShift: return "LeftShift";
    case Op::RightShift: return "RightShift";
    case Op::Less: return "Less";
    case Op::Greater: return "Greater";
    case Op::EqEqual: return "EqEqual";
    case Op::NotEqual: return "NotEqual";
    case Op::LessEqual: return "LessEqual";
    case Op::GreaterEqual: return "GreaterEqual";
    case Op::Equal: return "Equal";
    case Op::PlusEqual: return "PlusEqual";
    case Op::MinusEqual: return "MinusEqual";
    case Op::StarEqual: return "StarEqual";
    case Op::SlashEqual: return "SlashEqual";
    case Op::DoubleSlashEqual: return "DoubleSlashEqual";
    case Op::PercentEqual: return "PercentEqual";
    case Op::DoubleStarEqual: return "DoubleStarEqual";
    case Op::VBarEqual: return "VbarEqual";
    case Op::AmperEqual: return "AmperEqual";
    case Op::CircumFlexEqual: return "CircumflexEqual";
    case Op::LeftShiftEqual: return "LeftShiftEqual";
    case Op::RightShiftEqual: return "RightShiftEqual";
    case Op::AtEqual: return "AtEqual";
  }
  return "Op";
}

// Pairs a keyword as written in source with its display name; the two differ only in the first
// letter's case, if at all.
struct KeywordName {
  std::string_view word;
  std::string_view name;
};

// Holds the same 35 words as is_python_keyword in the tokenizer, so a change to one list needs the
// same change in the other. The size must follow too: spare entries would be empty words, which
// match empty text.
constexpr std::array<KeywordName, 35> kKeywords{{
    {"False", "False"},
    {"None", "None"},
    {"True", "True"},
    {"and", "And"},
    {"as", "As"},
    {"assert", "Assert"},
    {"async", "Async"},
    {"await", "Await"},
    {"break", "Break"},
    {"class", "Class"},
    {"continue", "Continue"},
    {"def", "Def"},
    {"del", "Del"},
    {"elif", "Elif"},
    {"else", "Else"},
    {"except", "Except"},
    {"finally", "Finally"},
    {"for", "For"},
    {"from", "From"},
    {"global", "Global"},
    {"if", "If"},
    {"import", "Import"},
    {"in", "In"},
    {"is", "Is"},
    {"lambda", "Lambda"},
    {"nonlocal", "Nonlocal"},
    {"not", "Not"},
    {"or", "Or"},
    {"pass", "Pass"},
    {"raise", "Raise"},
    {"return", "Return"},
    {"try", "Try"},
    {"while", "While"},
    {"with", "With"},
    {"yield", "Yield"},
}};

// Classifies by spelling alone and relies on the tokenizer having accepted the literal. The order
// of the tests matters.
std::string_view number_name(std::string_view text) {
  if (text.empty()) return "Int";
  char last = text.back();
  // The suffix decides before the other tests, so "1e5j" is Complex and not Float.
  if (last == 'j' || last == 'J') return "Complex";
  // Hex must be settled before the scan for an exponent, because "0xE5" contains an "E" that is
  // only a digit. Octal and binary literals contain neither "e" nor a point, so the scan leaves
  // them as Int.
  bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) return "Int";
  for (char c : text) {
    if (c == '.' || c == 'e' || c == 'E') return "Float";
  }
  return "Int";
}

}  // namespace

std::string_view token_display_name(const Token& token, std::string_view text) {
  switch (token.kind) {
    case TokenKind::EndMarker: return "EndOfFile";
    case TokenKind::Name:
      // The match is exact and case-sensitive. Words outside the table, such as "match", stay
      // plain names.
      for (const KeywordName& k : kKeywords) {
        if (k.word == text) return k.name;
      }
      return "Name";
    case TokenKind::Number: return number_name(text);
    case TokenKind::String: return "String";
    case TokenKind::Newline: return "Newline";
    case TokenKind::Indent: return "Indent";
    case TokenKind::Dedent: return "Dedent";
    case TokenKind::Op: return op_display_name(token.op);
    case TokenKind::Comment: return "Comment";
    case TokenKind::NL: return "NonLogicalNewline";
    case TokenKind::FStringStart: return "FStringStart";
    case TokenKind::FStringMiddle: return "FStringMiddle";
    case TokenKind::FStringEnd: return "FStringEnd";
    case TokenKind::TStringStart: return "TStringStart";
    case TokenKind::TStringMiddle: return "TStringMiddle";
    case TokenKind::TStringEnd: return "TStringEnd";
  }
  return "Unknown";
}

// The source must be the one the token was read from, since the token holds only offsets. Tokens
// of no width keep the colon, so a dedent gives "Dedent:", and an operator colon gives "Colon::".
std::string token_description(const Token& token, std::string_view source) {
  std::string_view text = token.text(source);
  std::string out(token_display_name(token, text));
  out += ':';
  out.append(text);
  return out;
}

// Pieces of f-strings and t-strings do not count as trivia, not even their start and end tokens.
bool is_trivia_token(TokenKind kind) {
  return kind == TokenKind::Comment || kind == TokenKind::Newline || kind == TokenKind::NL ||
         kind == TokenKind::Indent || kind == TokenKind::Dedent || kind == TokenKind::EndMarker;
}

}  // namespace velto::pyast
