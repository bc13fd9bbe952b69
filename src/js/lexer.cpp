/*
 * Turns UTF-8 JavaScript source into tokens on demand, one per next() call. next() skips space and
 * comments, settles punctuators by looking ahead, and passes names, numbers, strings and templates
 * to their scanners. It cannot tell a division from a regular expression, or a block's closing
 * brace from the end of a template substitution, so the caller decides and passes the token to a
 * rescan method, which moves the shared position back to it. Token text is a view into the source
 * or an arena copy, so both must outlive the tokens. The first failure is final and ends the
 * stream.
 */
#include "js/lexer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "js/unicode.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace velto::js {

namespace {

// The control character behind \n \t \r \b \f \v.
char single_char_escape(char e) {
  // Whatever is not one of the first five letters becomes \v, so callers pass in only the six
  // letters their own switch has matched.
  switch (e) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'b': return '\b';
    case 'f': return '\f';
    default: return '\v';
  }
}

}  // namespace

const char* tok_text(Tok t) {
  switch (t) {
    case Tok::Eof: return "end of input";
    case Tok::Identifier: return "identifier";
    case Tok::PrivateName: return "private name";
    case Tok::Number: return "number";
    case Tok::BigInt: return "bigint";
    case Tok::String: return "string";
    case Tok::Template: return "template";
    case Tok::RegExp: return "regular expression";
    case Tok::LBrace: return "{";
    case Tok::RBrace: return "}";
    case Tok::LParen: return "(";
    case Tok::RParen: return ")";
    case Tok::LBracket: return "[";
    case Tok::RBracket: return "]";
    case Tok::Dot: return ".";
    case Tok::Ellipsis: return "...";
    case Tok::Semicolon: return ";";
    case Tok::Comma: return ",";
    case Tok::Question: return "?";
    case Tok::QuestionDot: return "?.";
    case Tok::Colon: return ":";
    case Tok::Arrow: return "=>";
    case Tok::Lt: return "<";
    case Tok::Gt: return ">";
    case Tok::Le: return "<=";
    case Tok::Ge: return ">=";
    case Tok::EqEq: return "==";
    case Tok::NotEq: return "!=";
    case Tok::EqEqEq: return "===";
    case Tok::NotEqEq: return "!==";
    case Tok::Plus: return "+";
    case Tok::Minus: return "-";
    case Tok::Star: return "*";
    case Tok::Slash: return "/";
    case Tok::Percent: return "%";
    case Tok::StarStar: return "**";
    case Tok::PlusPlus: return "++";
    case Tok::MinusMinus: return "--";
    case Tok::Shl: return "<<";
    case Tok::Shr: return ">>";
    case Tok::UShr: return ">>>";
    case Tok::Amp: return "&";
    case Tok::Pipe: return "|";
    case Tok::Caret: return "^";
    case Tok::Bang: return "!";
    case Tok::Tilde: return "~";
    case Tok::AmpAmp: return "&&";
    case Tok::PipePipe: return "||";
    case Tok::QQ: return "??";
    case Tok::Assign: return "=";
    case Tok::PlusAssign: return "+=";
    case Tok::MinusAssign: return "-=";
    case Tok::StarAssign: return "*=";
    case Tok::SlashAssign: return "/=";
    case Tok::PercentAssign: return "%=";
    case Tok::StarStarAssign: return "**=";
    case Tok::ShlAssign: return "<<=";
    case Tok::ShrAssign: return ">>=";
    case Tok::UShrAssign: return ">>>=";
    case Tok::AmpAssign: return "&=";
    case Tok::PipeAssign: return "|=";
    case Tok::CaretAssign: return "^=";
    case Tok::AmpAmpAssign: return "&&=";
    case Tok::PipePipeAssign: return "||=";
    case Tok::QQAssign: return "?\?=";
  }
  return "?";
}

Lexer::Lexer(std::string_view src, BumpArena& arena) : src_(src), arena_(arena) {
  // A hashbang comment is allowed only at the very start.
  if (src_.size() >= 2 && src_[0] == '#' && src_[1] == '!') {
    pos_ = 2;
    while (pos_ < src_.size()) {
      int len;
      char32_t c = peek_char(pos_, len);
      // The line break itself is left in place, so the first real token still comes out with
      // newline_before set.
      if (is_line_terminator(c)) break;
      pos_ += static_cast<std::size_t>(len);
    }
  }
}

// Decodes the character at a byte offset without moving pos_. Two values above the Unicode range
// act as signals: 0xFFFFFFFF with len 0 at the end of input, and 0xFFFFFFFE with len 1 for bytes
// that do not decode. ASCII bytes bypass the decoder.
char32_t Lexer::peek_char(std::size_t at, int& len) const {
  if (at >= src_.size()) {
    len = 0;
    return 0xFFFFFFFF;
  }
  unsigned char b = static_cast<unsigned char>(src_[at]);
  if (b < 0x80) {
    len = 1;
    return b;
  }
  char32_t c;
  len = utf8::decode_strict(src_, at, c);
  if (len == 0) {
    len = 1;
    return 0xFFFFFFFE;  // not UTF-8; never valid anywhere
  }
  return c;
}

// Keeps the first error and ignores later ones. The error offset is taken from pos_ at the time of
// the call, so scanners call this while still standing at the trouble spot. Moving pos_ to the end
// afterwards leaves nothing more to scan.
Token Lexer::fail(Token t, const char* msg) {
  if (!failed_) {
    failed_ = true;
    error_ = msg;
    error_pos_ = static_cast<std::uint32_t>(pos_ < src_.size() ? pos_ : src_.size());
  }
  t.type = Tok::Eof;
  pos_ = src_.size();
  return t;
}

// Returns false for an unclosed block comment or for broken UTF-8 inside a comment, leaving pos_
// where it stopped. The newline flag is set but never cleared, so the caller must start it at
// false.
bool Lexer::skip_space_and_comments(bool& newline) {
  while (pos_ < src_.size()) {
    char c = src_[pos_];
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
      ++pos_;
    } else if (c == '\n' || c == '\r') {
      newline = true;
      ++pos_;
    } else if (c == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '/') {
      pos_ += 2;
      while (pos_ < src_.size()) {
        int len;
        char32_t ch = peek_char(pos_, len);
        // The terminator is left for the outer loop, which consumes it and records the newline.
        if (is_line_terminator(ch)) break;
        if (ch == 0xFFFFFFFE) return false;
        pos_ += static_cast<std::size_t>(len);
      }
    } else if (c == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '*') {
      pos_ += 2;
      bool closed = false;
      while (pos_ < src_.size()) {
        if (src_[pos_] == '*' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '/') {
          pos_ += 2;
          closed = true;
          break;
        }
        int len;
        char32_t ch = peek_char(pos_, len);
        if (ch == 0xFFFFFFFE) return false;
        // A block comment that spans lines counts as a line break, as ECMAScript requires for
        // semicolon insertion.
        if (is_line_terminator(ch)) newline = true;
        pos_ += static_cast<std::size_t>(len);
      }
      if (!closed) return false;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      int len;
      char32_t ch = peek_char(pos_, len);
      if (ch == 0x2028 || ch == 0x2029) {
        newline = true;
      } else if (!is_js_space(ch)) {
        break;
      }
      pos_ += static_cast<std::size_t>(len);
    } else {
      break;
    }
  }
  return true;
}

// Looks past space and comments for => on the same line, since the language allows no line break
// before an arrow. Restoring pos_ means nothing is consumed. A broken comment merely gives false
// here; the following next() call meets it again and reports it.
bool Lexer::arrow_follows() {
  std::size_t save = pos_;
  bool newline = false;
  bool ok = skip_space_and_comments(newline);
  bool arrow = ok && !newline && pos_ + 1 < src_.size() && src_[pos_] == '=' && src_[pos_ + 1] == '>';
  pos_ = save;
  return arrow;
}

Token Lexer::next() {
  Token t;
  if (failed_) return t;
  bool newline = false;
  // If skipping fails, the token starts where the skipping began, while fail() records the offset
  // where it stopped.
  std::size_t before = pos_;
  if (!skip_space_and_comments(newline)) {
    t.start = static_cast<std::uint32_t>(before);
    return fail(t, "unterminated comment or invalid character");
  }
  t.newline_before = newline;
  t.start = static_cast<std::uint32_t>(pos_);
  if (pos_ >= src_.size()) {
    t.type = Tok::Eof;
    t.end = t.start;
    return t;
  }
  char c = src_[pos_];
  // Reads beyond the end give NUL, which matches none of the characters tested below, so the
  // lookahead needs no bounds checks of its own.
  auto at = [&](std::size_t k) -> char { return pos_ + k < src_.size() ? src_[pos_ + k] : '\0'; };
  // Completes the token whose start and newline flag were set above, and moves past its text.
  auto punct = [&](Tok type, std::size_t len) {
    pos_ += len;
    t.type = type;
    t.end = static_cast<std::uint32_t>(pos_);
    return t;
  };
  // Longer punctuators are tested before their prefixes. For >>>= the tests see a second and a
  // third >, then the =, and take 4 bytes; stopping earlier would split it into several tokens.
  switch (c) {
    case '{': return punct(Tok::LBrace, 1);
    case '}': return punct(Tok::RBrace, 1);
    case '(': return punct(Tok::LParen, 1);
    case ')': return punct(Tok::RParen, 1);
    case '[': return punct(Tok::LBracket, 1);
    case ']': return punct(Tok::RBracket, 1);
    case ';': return punct(Tok::Semicolon, 1);
    case ',': return punct(Tok::Comma, 1);
    case ':': return punct(Tok::Colon, 1);
    case '~': return punct(Tok::Tilde, 1);
    case '.':
      if (ascii::is_digit(at(1))) return scan_number(t);
      if (at(1) == '.' && at(2) == '.') return punct(Tok::Ellipsis, 3);
      return punct(Tok::Dot, 1);
    case '?':
      if (at(1) == '?') return at(2) == '=' ? punct(Tok::QQAssign, 3) : punct(Tok::QQ, 2);
      // A digit after ?. means a conditional whose middle operand starts with a dot: a?.5:b reads
      // as a, ?, .5, :, b.
      if (at(1) == '.' && !ascii::is_digit(at(2))) return punct(Tok::QuestionDot, 2);
      return punct(Tok::Question, 1);
    case '<':
      if (at(1) == '<') return at(2) == '=' ? punct(Tok::ShlAssign, 3) : punct(Tok::Shl, 2);
      return at(1) == '=' ? punct(Tok::Le, 2) : punct(Tok::Lt, 1);
    case '>':
      if (at(1) == '>') {
        if (at(2) == '>') return at(3) == '=' ? punct(Tok::UShrAssign, 4) : punct(Tok::UShr, 3);
        return at(2) == '=' ? punct(Tok::ShrAssign, 3) : punct(Tok::Shr, 2);
      }
      return at(1) == '=' ? punct(Tok::Ge, 2) : punct(Tok::Gt, 1);
    case '=':
      if (at(1) == '=') return at(2) == '=' ? punct(Tok::EqEqEq, 3) : punct(Tok::EqEq, 2);
      if (at(1) == '>') return punct(Tok::Arrow, 2);
      return punct(Tok::Assign, 1);
    case '!':
      if (at(1) == '=') return at(2) == '=' ? punct(Tok::NotEqEq, 3) : punct(Tok::NotEq, 2);
      return punct(Tok::Bang, 1);
    case '+':
      if (at(1) == '+') return punct(Tok::PlusPlus, 2);
      return at(1) == '=' ? punct(Tok::PlusAssign, 2) : punct(Tok::Plus, 1);
    case '-':
      if (at(1) == '-') return punct(Tok::MinusMinus, 2);
      return at(1) == '=' ? punct(Tok::MinusAssign, 2) : punct(Tok::Minus, 1);
    case '*':
      if (at(1) == '*') return at(2) == '=' ? punct(Tok::StarStarAssign, 3) : punct(Tok::StarStar, 2);
      return at(1) == '=' ? punct(Tok::StarAssign, 2) : punct(Tok::Star, 1);
    // Comments are already skipped, so a slash here is taken as division. Where the grammar wants
    // an expression instead, the caller passes this token to rescan_regexp().
    case '/': return at(1) == '=' ? punct(Tok::SlashAssign, 2) : punct(Tok::Slash, 1);
    case '%': return at(1) == '=' ? punct(Tok::PercentAssign, 2) : punct(Tok::Percent, 1);
    case '&':
      if (at(1) == '&') return at(2) == '=' ? punct(Tok::AmpAmpAssign, 3) : punct(Tok::AmpAmp, 2);
      return at(1) == '=' ? punct(Tok::AmpAssign, 2) : punct(Tok::Amp, 1);
    case '|':
      if (at(1) == '|') return at(2) == '=' ? punct(Tok::PipePipeAssign, 3) : punct(Tok::PipePipe, 2);
      return at(1) == '=' ? punct(Tok::PipeAssign, 2) : punct(Tok::Pipe, 1);
    case '^': return at(1) == '=' ? punct(Tok::CaretAssign, 2) : punct(Tok::Caret, 1);
    case '"':
    case '\'': return scan_string(t, c);
    case '`': return scan_template(t);
    // The value will hold the name without the #, while t.start still points at the # itself.
    case '#': ++pos_; return scan_identifier(t, true);
    default: break;
  }
  if (ascii::is_digit(c)) return scan_number(t);
  // Takes every remaining character, including a backslash that opens an escaped name. What cannot
  // start an identifier is reported there.
  return scan_identifier(t, false);
}

// Needs exactly the given number of digits: with 2, "41" gives 4 * 16 + 1 = 65. On failure pos_
// stays at the offending character, so a caller that wants to carry on must reset it.
bool Lexer::read_hex(int digits, char32_t& out) {
  out = 0;
  for (int i = 0; i < digits; ++i) {
    if (pos_ >= src_.size()) return false;
    int h = ascii::hex_value(src_[pos_]);
    if (h < 0) return false;
    out = out * 16 + static_cast<char32_t>(h);
    ++pos_;
  }
  return true;
}

// After a backslash and "u": XXXX or {X...}.
bool Lexer::read_escaped_code_point(char32_t& out) {
  if (pos_ < src_.size() && src_[pos_] == '{') {
    ++pos_;
    out = 0;
    int n = 0;
    while (pos_ < src_.size() && src_[pos_] != '}') {
      int h = ascii::hex_value(src_[pos_]);
      if (h < 0) return false;
      out = out * 16 + static_cast<char32_t>(h);
      // Testing after each digit also prevents wraparound: the largest value that can arise before
      // the test is 0x10FFFF * 16 + 15 = 0x10FFFFF. Leading zeros are therefore allowed in any
      // number.
      if (out > 0x10FFFF) return false;
      ++pos_;
      ++n;
    }
    // Rejects a missing closing brace and the empty form {}.
    if (pos_ >= src_.size() || n == 0) return false;
    ++pos_;
    return true;
  }
  return read_hex(4, out);
}

Token Lexer::scan_identifier(Token t, bool private_name) {
  std::size_t name_start = pos_;
  bool escaped = false;
  bool first = true;
  scratch_.clear();
  while (pos_ < src_.size()) {
    char c = src_[pos_];
    char32_t cp;
    if (c == '\\') {
      if (pos_ + 1 >= src_.size() || src_[pos_ + 1] != 'u') return fail(t, "invalid escape in identifier");
      if (!escaped) scratch_.assign(src_.data() + name_start, pos_ - name_start);
      escaped = true;
      pos_ += 2;
      if (!read_escaped_code_point(cp)) return fail(t, "invalid escape in identifier");
      if (!(first ? is_id_start(cp) : is_id_continue(cp))) return fail(t, "invalid identifier character");
      utf8::append(scratch_, cp);
      first = false;
      continue;
    }
    int len;
    cp = peek_char(pos_, len);
    if (!(first ? is_id_start(cp) : is_id_continue(cp))) break;
    if (escaped) scratch_.append(src_.data() + pos_, static_cast<std::size_t>(len));
    pos_ += static_cast<std::size_t>(len);
    first = false;
  }
  // Nothing was accepted: either a stray character such as @, or a # with no name behind it.
  if (first) return fail(t, "unexpected character");
  t.type = private_name ? Tok::PrivateName : Tok::Identifier;
  t.escaped = escaped;
  t.end = static_cast<std::uint32_t>(pos_);
  t.value = escaped ? arena_.copy(scratch_) : src_.substr(name_start, pos_ - name_start);
  // The lookup uses the decoded text, so a keyword written with an escape still gets its code, and
  // t.escaped is what tells the two spellings apart. Private names are looked up as well.
  t.kw = keyword_of(t.value);
  return t;
}

// Collects the digits in scratch_ without their separators, because neither strtod nor the digit
// loops below accept an underscore: 1_000.5 is converted from "1000.5".
Token Lexer::scan_number(Token t) {
  std::size_t start = pos_;
  scratch_.clear();
  auto at = [&](std::size_t p) -> char { return p < src_.size() ? src_[p] : '\0'; };
  // Digits with optional single separators between them.
  auto digits = [&](auto pred, bool allow_sep) -> bool {
    bool any = false;
    while (pos_ < src_.size()) {
      char c = src_[pos_];
      if (pred(c)) {
        scratch_ += c;
        ++pos_;
        any = true;
      } else if (c == '_' && allow_sep) {
        // A separator needs a digit of the same run on both sides, so 1__0 and 1_ both fail. A run
        // with no digits at all counts as success, and callers that need one check for it
        // themselves.
        if (!any || !pred(at(pos_ + 1))) return false;
        ++pos_;
      } else {
        break;
      }
    }
    return true;
  };
  bool is_bigint = false;
  double value = 0;
  char c0 = src_[pos_];
  char c1 = at(pos_ + 1);
  if (c0 == '0' && (c1 == 'x' || c1 == 'X' || c1 == 'o' || c1 == 'O' || c1 == 'b' || c1 == 'B')) {
    int base = (c1 == 'x' || c1 == 'X') ? 16 : (c1 == 'o' || c1 == 'O') ? 8 : 2;
    pos_ += 2;
    bool ok = digits(
        [base](char c) {
          int h = ascii::hex_value(c);
          return h >= 0 && h < base;
        },
        true);
    // The empty test catches a bare prefix such as 0x.
    if (!ok || scratch_.empty()) return fail(t, "invalid number");
    // Exact for results below 2^53: 0xff gives 15 * 16 + 15 = 255.
    for (char c : scratch_) value = value * base + ascii::hex_value(c);
    if (value >= 9007199254740992.0) {
      // Exact rounding for large values through the decimal converter.
      unsigned long long acc = 0;
      bool fits = true;
      for (char c : scratch_) {
        // Tested before multiplying so that acc cannot wrap. In base 16 the limit is
        // 0x0FFFFFFFFFFFFFFF, which leaves room for exactly one more digit.
        if (acc > (~0ULL) / static_cast<unsigned>(base)) {
          fits = false;
          break;
        }
        acc = acc * static_cast<unsigned>(base) + static_cast<unsigned>(ascii::hex_value(c));
      }
      if (fits) value = static_cast<double>(acc);
    }
    if (at(pos_) == 'n') {
      ++pos_;
      is_bigint = true;
    }
  } else if (c0 == '0' && (ascii::is_digit(c1) || c1 == '_')) {
    return fail(t, "legacy octal literals are not allowed in strict mode");
  } else {
    bool ok = true;
    // A literal such as .5 has no integer part and goes straight to the fraction below.
    if (c0 != '.') ok = digits(ascii::is_digit, true);
    bool is_int = true;
    // The n suffix is accepted only right after the integer digits. In 1.5n it is left over and
    // rejected by the check after the number.
    if (ok && at(pos_) == 'n') {
      ++pos_;
      is_bigint = true;
    } else if (ok) {
      if (at(pos_) == '.') {
        is_int = false;
        scratch_ += '.';
        ++pos_;
        if (at(pos_) == '_') return fail(t, "invalid number");
        ok = digits(ascii::is_digit, true);
      }
      if (ok && (at(pos_) == 'e' || at(pos_) == 'E')) {
        is_int = false;
        scratch_ += 'e';
        ++pos_;
        if (at(pos_) == '+' || at(pos_) == '-') scratch_ += src_[pos_++];
        std::size_t before = scratch_.size();
        if (at(pos_) == '_') return fail(t, "invalid number");
        // The size is compared with that after the sign, so 1e and 1e+ fail for lack of exponent
        // digits. A fraction has no such check, and 1. is valid.
        ok = digits(ascii::is_digit, true) && scratch_.size() > before;
      }
    }
    (void)is_int;
    if (!ok) return fail(t, "invalid number");
    if (!is_bigint) value = std::strtod(scratch_.c_str(), nullptr);
  }
  // A number must not run straight into an identifier or another digit.
  if (pos_ < src_.size()) {
    int len;
    char32_t c = peek_char(pos_, len);
    // Catches 3px as well as 0b12, where the binary digits end before the 2. Characters from 128
    // up are replaced by NUL first, because the cast to char could otherwise turn one into a
    // digit.
    if (c == '\\' || is_id_start(c) || ascii::is_digit(static_cast<char>(c < 128 ? c : 0)))
      return fail(t, "identifier directly after number");
  }
  t.type = is_bigint ? Tok::BigInt : Tok::Number;
  t.end = static_cast<std::uint32_t>(pos_);
  t.number = value;
  if (is_bigint) {
    // BigInt value kept as its decimal digits for non-decimal forms too.
    t.value = arena_.copy(scratch_);
  } else {
    // The text keeps its original spelling, separators and prefix included; the converted value is
    // in t.number.
    t.value = src_.substr(start, pos_ - start);
  }
  return t;
}

// Called with pos_ on the opening quote. The variable chunk marks the start of plain text not yet
// copied, and each escape first flushes that run to scratch_. A string without escapes is never
// copied and stays a view of the source.
Token Lexer::scan_string(Token t, char quote) {
  ++pos_;
  std::size_t chunk = pos_;
  scratch_.clear();
  bool copied = false;
  while (true) {
    if (pos_ >= src_.size()) return fail(t, "unterminated string");
    char c = src_[pos_];
    if (c == quote) break;
    if (c == '\n' || c == '\r') return fail(t, "unterminated string");
    if (c == '\\') {
      scratch_.append(src_.data() + chunk, pos_ - chunk);
      copied = true;
      ++pos_;
      if (pos_ >= src_.size()) return fail(t, "unterminated string");
      char e = src_[pos_++];
      char32_t cp;
      switch (e) {
        case 'n':
        case 't':
        case 'r':
        case 'b':
        case 'f':
        case 'v': scratch_ += single_char_escape(e); break;
        case '\r':
          // A backslash before a line break adds nothing to the value, and CR LF counts as one
          // break.
          if (pos_ < src_.size() && src_[pos_] == '\n') ++pos_;
          break;
        case '\n': break;
        case 'x':
          if (!read_hex(2, cp)) return fail(t, "invalid hexadecimal escape");
          utf8::append(scratch_, cp);
          break;
        case 'u': {
          if (!read_escaped_code_point(cp)) return fail(t, "invalid unicode escape");
          // Join an escaped surrogate pair into one character.
          if (cp >= 0xD800 && cp <= 0xDBFF && pos_ + 1 < src_.size() && src_[pos_] == '\\' && src_[pos_ + 1] == 'u') {
            std::size_t save = pos_;
            pos_ += 2;
            char32_t lo;
            if (read_escaped_code_point(lo) && lo >= 0xDC00 && lo <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            } else {
              // The second escape is no low surrogate or is malformed. Going back lets the main
              // loop read it on its own, and report it if it is malformed.
              pos_ = save;
            }
          }
          utf8::append(scratch_, cp);
          break;
        }
        case '0':
          if (pos_ < src_.size() && ascii::is_digit(src_[pos_]))
            return fail(t, "octal escapes are not allowed in strict mode");
          scratch_ += '\0';
          break;
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': return fail(t, "octal escapes are not allowed in strict mode");
        default: {
          // Steps back onto the escaped character because it may be several bytes long. A
          // character with no special meaning stands for itself, so \q gives q.
          --pos_;
          int len;
          char32_t ch = peek_char(pos_, len);
          if (ch == 0xFFFFFFFE) return fail(t, "invalid UTF-8");
          // \ followed by LS or PS is a line continuation.
          if (ch != 0x2028 && ch != 0x2029) scratch_.append(src_.data() + pos_, static_cast<std::size_t>(len));
          pos_ += static_cast<std::size_t>(len);
          break;
        }
      }
      // The next plain run begins after the escape; without this the escape's source text would be
      // copied too.
      chunk = pos_;
      continue;
    }
    if (static_cast<unsigned char>(c) >= 0x80) {
      int len;
      // U+2028 and U+2029 are accepted unescaped here, unlike LF and CR, as ECMAScript has allowed
      // since 2019.
      char32_t ch = peek_char(pos_, len);
      if (ch == 0xFFFFFFFE) return fail(t, "invalid UTF-8");
      pos_ += static_cast<std::size_t>(len);
      continue;
    }
    ++pos_;
  }
  std::string_view value;
  if (copied) {
    scratch_.append(src_.data() + chunk, pos_ - chunk);
    value = arena_.copy(scratch_);
  } else {
    value = src_.substr(chunk, pos_ - chunk);
  }
  ++pos_;
  t.type = Tok::String;
  t.end = static_cast<std::uint32_t>(pos_);
  t.value = value;
  return t;
}

// For a } that ends a substitution. Scanning restarts at the brace, and scan_template() steps over
// it just as it does over an opening backtick. In `a${b}c` the first token has the value a, and
// the rescan at } gives c with template_tail set.
Token Lexer::rescan_template_continuation(const Token& rbrace) {
  Token t;
  t.start = rbrace.start;
  t.newline_before = rbrace.newline_before;
  pos_ = rbrace.start;
  return scan_template(t);
}

// Scans from "`" or "}" up to and including "`" or "${".
Token Lexer::scan_template(Token t) {
  ++pos_;
  scratch_.clear();
  scratch_raw_.clear();
  // A bad escape does not stop the scan, since a tagged template may contain one. It is only
  // noted, and the caller decides from cooked_invalid whether it is an error.
  bool invalid = false;
  while (true) {
    if (pos_ >= src_.size()) return fail(t, "unterminated template");
    char c = src_[pos_];
    if (c == '`') {
      ++pos_;
      t.template_tail = true;
      break;
    }
    // A $ without a brace behind it is ordinary text.
    if (c == '$' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '{') {
      pos_ += 2;
      break;
    }
    if (c == '\r') {
      // CR and CR LF read as LF in both cooked and raw text.
      ++pos_;
      if (pos_ < src_.size() && src_[pos_] == '\n') ++pos_;
      scratch_ += '\n';
      scratch_raw_ += '\n';
      continue;
    }
    if (c == '\\') {
      std::size_t esc_start = pos_;
      ++pos_;
      if (pos_ >= src_.size()) return fail(t, "unterminated template");
      char e = src_[pos_++];
      char32_t cp;
      switch (e) {
        case 'n':
        case 't':
        case 'r':
        case 'b':
        case 'f':
        case 'v': scratch_ += single_char_escape(e); break;
        case '\r':
          if (pos_ < src_.size() && src_[pos_] == '\n') ++pos_;
          break;
        case '\n': break;
        case 'x':
          if (!read_hex(2, cp)) {
            invalid = true;
            // Returns to just after the x, so that any digit the failed read took is scanned again
            // as ordinary text. The raw loop below then copies only the backslash and the x, and
            // no character is added twice.
            pos_ = esc_start + 2;
          } else {
            utf8::append(scratch_, cp);
          }
          break;
        case 'u':
          if (!read_escaped_code_point(cp)) {
            invalid = true;
            pos_ = esc_start + 2;
          } else {
            utf8::append(scratch_, cp);
          }
          break;
        case '0':
          if (pos_ < src_.size() && ascii::is_digit(src_[pos_])) invalid = true;
          else scratch_ += '\0';
          break;
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': invalid = true; break;
        default: {
          --pos_;
          int len;
          char32_t ch = peek_char(pos_, len);
          if (ch == 0xFFFFFFFE) return fail(t, "invalid UTF-8");
          if (ch != 0x2028 && ch != 0x2029) scratch_.append(src_.data() + pos_, static_cast<std::size_t>(len));
          pos_ += static_cast<std::size_t>(len);
          break;
        }
      }
      // Raw text keeps the escape as written, with line breaks normalized.
      for (std::size_t i = esc_start; i < pos_; ++i) {
        if (src_[i] == '\r') {
          scratch_raw_ += '\n';
          if (i + 1 < pos_ && src_[i + 1] == '\n') ++i;
        } else {
          scratch_raw_ += src_[i];
        }
      }
      continue;
    }
    int len;
    char32_t ch = peek_char(pos_, len);
    if (ch == 0xFFFFFFFE) return fail(t, "invalid UTF-8");
    scratch_.append(src_.data() + pos_, static_cast<std::size_t>(len));
    scratch_raw_.append(src_.data() + pos_, static_cast<std::size_t>(len));
    pos_ += static_cast<std::size_t>(len);
  }
  t.type = Tok::Template;
  t.end = static_cast<std::uint32_t>(pos_);
  t.cooked_invalid = invalid;
  // An empty chunk has an empty value too, so cooked_invalid must be checked to tell the cases
  // apart. The raw text is stored either way.
  t.value = invalid ? std::string_view() : arena_.copy(scratch_);
  t.raw = arena_.copy(scratch_raw_);
  return t;
}

// For a / or /= token found where an expression must start. Scanning resumes one byte after the
// slash, so in /=x/ the = belongs to the pattern. Only the end of the pattern is looked for; its
// syntax is not checked here.
Token Lexer::rescan_regexp(const Token& slash) {
  Token t;
  t.start = slash.start;
  t.newline_before = slash.newline_before;
  pos_ = slash.start + 1;
  // Inside brackets a slash is plain text, so /[/]/ ends at its last slash.
  bool in_class = false;
  std::size_t body_start = pos_;
  while (true) {
    if (pos_ >= src_.size()) return fail(t, "unterminated regular expression");
    int len;
    char32_t c = peek_char(pos_, len);
    if (c == 0xFFFFFFFE) return fail(t, "invalid UTF-8");
    if (is_line_terminator(c)) return fail(t, "unterminated regular expression");
    if (c == '\\') {
      // The character after a backslash is skipped whole, so \/ does not end the pattern and \[
      // does not open a class.
      ++pos_;
      if (pos_ >= src_.size()) return fail(t, "unterminated regular expression");
      c = peek_char(pos_, len);
      if (is_line_terminator(c)) return fail(t, "unterminated regular expression");
      pos_ += static_cast<std::size_t>(len);
      continue;
    }
    if (c == '[') in_class = true;
    else if (c == ']') in_class = false;
    else if (c == '/' && !in_class) break;
    pos_ += static_cast<std::size_t>(len);
  }
  std::size_t body_end = pos_;
  ++pos_;
  std::size_t flags_start = pos_;
  unsigned seen = 0;
  while (pos_ < src_.size()) {
    int len;
    char32_t c = peek_char(pos_, len);
    if (c == '\\') return fail(t, "invalid regular expression flags");
    // Only a character that cannot continue an identifier ends the flags. Any other letter is an
    // error, not the start of a new token.
    if (!is_id_continue(c)) break;
    const char* flags = "dgimsuyv";
    const char* f = nullptr;
    for (const char* p = flags; *p; ++p)
      if (static_cast<char32_t>(*p) == c) f = p;
    if (!f) return fail(t, "invalid regular expression flags");
    // The bit is the flag's index in the string above: gi sets bits 1 and 2. The test for u and v
    // below relies on their indexes 5 and 7, so reordering the string means changing it too.
    unsigned bit = 1u << (f - flags);
    if (seen & bit) return fail(t, "duplicate regular expression flag");
    seen |= bit;
    pos_ += static_cast<std::size_t>(len);
  }
  if ((seen & (1u << 5)) && (seen & (1u << 7))) return fail(t, "regular expression flags u and v together");
  t.type = Tok::RegExp;
  t.end = static_cast<std::uint32_t>(pos_);
  t.value = src_.substr(body_start, body_end - body_start);
  t.raw = src_.substr(flags_start, pos_ - flags_start);
  return t;
}

}  // namespace velto::js
