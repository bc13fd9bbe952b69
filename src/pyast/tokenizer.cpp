/*
 * Splits Python source into tokens that hold byte ranges. After a check for NUL bytes, a loop
 * switches between two modes: ordinary code, and the literal text of f-strings and t-strings. The
 * stacks of open strings and replacement fields pick the mode, and a third stack of brackets tells
 * which line ends count and where a field's own colon or brace lies. The first error is recorded
 * and stops the loop. Otherwise a last step closes the open line and the remaining indentation
 * levels and adds the end marker.
 */
#include "pyast/tokenizer.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "text/ascii.h"
#include "text/checked_cast.h"
#include "text/utf8.h"

namespace velto::pyast {

// Answers for the 35 reserved words only, so "match" or "type" give false. The keyword table in
// token_display.cpp holds the same words and must stay in step.
bool is_python_keyword(std::string_view w) {
  // By length first: most names are rejected without a comparison.
  switch (w.size()) {
    case 2: return w == "as" || w == "if" || w == "in" || w == "is" || w == "or";
    case 3: return w == "and" || w == "def" || w == "del" || w == "for" || w == "not" || w == "try";
    case 4:
      return w == "None" || w == "True" || w == "elif" || w == "else" || w == "from" || w == "pass" || w == "with";
    case 5:
      return w == "False" || w == "async" || w == "await" || w == "break" || w == "class" || w == "raise" ||
             w == "while" || w == "yield";
    case 6: return w == "assert" || w == "except" || w == "global" || w == "import" || w == "lambda" || w == "return";
    case 7: return w == "finally";
    case 8: return w == "continue" || w == "nonlocal";
    default: return false;
  }
}

// Accepts the letters in either case and order, so "rb" and "Br" both pass. No letters at all is
// also valid and gives a prefix with nothing set.
std::optional<StringPrefix> string_prefix(std::string_view letters) {
  if (letters.size() > 2) return std::nullopt;
  StringPrefix p;
  bool u = false;
  bool valid = true;
  for (char c : letters) {
    // Setting this bit folds ASCII capitals to small letters.
    switch (c | 0x20) {
      case 'r':
        // A letter seen twice, as in "rr", spoils the prefix.
        valid &= !p.raw;
        p.raw = true;
        break;
      case 'b':
        valid &= !p.bytes;
        p.bytes = true;
        break;
      case 'f':
        valid &= !p.f;
        p.f = true;
        break;
      case 't':
        valid &= !p.t;
        p.t = true;
        break;
      case 'u':
        valid &= !u;
        u = true;
        break;
      default: valid = false;
    }
  }
  // "u" must stand alone, and at most one of "b", "f" and "t" may appear. "r" goes with any of
  // those three, so "rb" is valid while "bf" and "ur" are not.
  valid &= !(u && (p.raw || p.bytes || p.f || p.t)) && (int(p.bytes) + int(p.f) + int(p.t) <= 1);
  if (!valid) return std::nullopt;
  return p;
}

namespace {

using ascii::is_digit;
using ascii::is_hex_digit;

constexpr bool is_ascii_id_start(unsigned char c) { return ascii::is_identifier_start(static_cast<char>(c)); }
constexpr bool is_ascii_id_char(unsigned char c) { return ascii::is_identifier_char(static_cast<char>(c)); }

// One open replacement field of an f-string or t-string. Once in_spec is set, its text is read as
// a literal format specifier and no longer as code.
struct Field {
  std::uint32_t depth;  // bracket depth when the field opened
  bool in_spec;
};

// One open f-string or t-string. Entries of fields_ from field_base upward belong to the innermost
// frame, so a fields_ size equal to field_base means its plain literal text is being read.
struct StringFrame {
  char quote;
  bool triple;
  bool raw;
  bool is_t;
  std::uint32_t start;       // offset of the prefix
  std::uint32_t field_base;  // index of this frame's first field
};

// The position is kept so that a bracket still open at the end can be reported where it was
// opened.
struct Bracket {
  char ch;
  std::uint32_t pos;
};

// Holds the state of a single pass over one source. It keeps a view of the source and a reference
// to the result, so both must outlive it.
class Tokenizer {
 public:
  Tokenizer(std::string_view s, TokenizeResult& r, std::size_t max_brackets)
      : s_(s), r_(r), max_brackets_(max_brackets) {}

  void run() {
    r_.tokens.reserve(s_.size() / 3 + 8);
    while (!failed_) {
      if (!frames_.empty()) {
        const StringFrame& f = frames_.back();
        // In f"a{x:>{w}}" the "a" is literal, "x" is code, ">" is literal again because the field
        // is in its specifier, and "w" is code in a second field.
        if (fields_.size() == f.field_base || fields_.back().in_spec) {
          lex_fstring_literal();
          continue;
        }
      }
      // False means either the end of the source or a recorded error; the check of failed_ below
      // tells them apart.
      if (!next_regular()) break;
    }
    if (failed_) return;
    finish();
  }

 private:
  std::string_view s_;
  TokenizeResult& r_;
  std::size_t max_brackets_;
  std::size_t i_ = 0;
  bool failed_ = false;
  bool at_line_start_ = true;
  // Decides whether a line end becomes Newline or NL.
  bool line_has_token_ = false;
  std::vector<Bracket> brackets_;
  std::vector<StringFrame> frames_;
  std::vector<Field> fields_;
  // Columns of the open blocks, strictly increasing from a bottom 0 that stays in place.
  std::vector<std::uint32_t> indents_{0};

  void emit(TokenKind k, std::size_t start, std::size_t end, Op op = Op::None) {
    r_.tokens.push_back(Token{k, op, checked_cast<std::uint32_t>(start), checked_cast<std::uint32_t>(end)});
    // Comments, NL and indentation tokens do not make a line a statement, so a line with only a
    // comment ends in NL.
    if (k != TokenKind::Comment && k != TokenKind::NL && k != TokenKind::Indent && k != TokenKind::Dedent) {
      line_has_token_ = true;
    }
  }

  // Keeps the first error and ignores later ones. It returns false so that callers can report and
  // leave in one statement.
  bool fail(std::string msg, std::size_t start, std::size_t end) {
    if (!failed_) {
      failed_ = true;
      r_.ok = false;
      r_.error = SyntaxError{std::move(msg), checked_cast<std::uint32_t>(start), checked_cast<std::uint32_t>(end)};
    }
    return false;
  }

  // Reading past the end gives '\0', which equals none of the quotes, digits or line ends looked
  // for, so lookahead needs no bounds checks.
  char at(std::size_t k) const { return k < s_.size() ? s_[k] : '\0'; }
  // An open f-string counts as a bracket: line ends within its fields give NL, and indentation
  // there is not measured.
  bool in_brackets() const { return !brackets_.empty() || !frames_.empty(); }

  // One token (or skipped stretch) outside string literals; false at the end.
  bool next_regular() {
    if (at_line_start_ && !in_brackets()) {
      if (!indentation()) return false;
    }
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\f')) ++i_;
    if (i_ >= s_.size()) return false;
    char c = s_[i_];
    std::size_t start = i_;
    unsigned char uc = static_cast<unsigned char>(c);

    if (c == '\n' || c == '\r') {
      std::size_t len = (c == '\r' && at(i_ + 1) == '\n') ? 2 : 1;
      // A line end closes a statement only outside brackets and only after a token that counts;
      // "\r\n" makes one token of two bytes.
      if (!in_brackets() && line_has_token_) {
        emit(TokenKind::Newline, start, start + len);
      } else {
        emit(TokenKind::NL, start, start + len);
      }
      i_ += len;
      // Must follow the emit above, because emitting Newline sets line_has_token_ again.
      if (!in_brackets()) {
        at_line_start_ = true;
        line_has_token_ = false;
      }
      return true;
    }
    if (c == '#') {
      std::size_t e = i_;
      while (e < s_.size() && s_[e] != '\n' && s_[e] != '\r') {
        if (s_[e] == '\0') return fail("source code cannot contain null bytes", e, e + 1);
        ++e;
      }
      // The loop above only looked for the line end, so the comment's encoding is checked here.
      // The line end itself is left for the next round.
      if (!check_utf8(i_, e)) return false;
      emit(TokenKind::Comment, start, e);
      i_ = e;
      return true;
    }
    if (c == '\\') {
      if (at(i_ + 1) == '\n' || at(i_ + 1) == '\r') {
        // A joined line yields no token, and at_line_start_ stays false, so leading blanks on the
        // next line do not count as indentation.
        i_ += (at(i_ + 1) == '\r' && at(i_ + 2) == '\n') ? 3 : 2;
        if (i_ >= s_.size()) return fail("unexpected EOF while parsing", start, i_);
        return true;
      }
      if (i_ + 1 >= s_.size()) return fail("unexpected EOF while parsing", i_, i_ + 1);
      return fail("unexpected character after line continuation character", i_, i_ + 1);
    }
    if (c == '\0') return fail("source code cannot contain null bytes", i_, i_ + 1);

    // Inside an f-string replacement field, at the field's own depth.
    if (!frames_.empty() && fields_.size() > frames_.back().field_base && !fields_.back().in_spec &&
        fields_.back().depth == brackets_.size()) {
      // Only a brace at the field's own depth closes it. In f"{ {1} }" the inner braces are in
      // brackets_ or match one there, so they go to lex_operator.
      if (c == '}') {
        emit(TokenKind::Op, i_, i_ + 1, Op::RBrace);
        fields_.pop_back();
        ++i_;
        return true;
      }
      // In f"{a[1:2]}" the colon lies one bracket deeper and stays an ordinary operator. At the
      // field's depth it starts the specifier even before "=", so f"{x:=5}" gives a colon and the
      // literal "=5".
      if (c == ':') {
        emit(TokenKind::Op, i_, i_ + 1, Op::Colon);
        fields_.back().in_spec = true;
        ++i_;
        return true;
      }
      if (c == ')' || c == ']') {
        return fail(std::string("f-string: unmatched '") + c + "'", i_, i_ + 1);
      }
    }

    // Bytes from 0x80 up go here too; the name scanner rejects those that cannot start an
    // identifier.
    if (is_ascii_id_start(uc) || uc >= 0x80) return lex_name_or_string();
    // A point starts a number only when a digit follows: ".5" is a number, ".x" begins with an
    // operator.
    if (is_digit(c) || (c == '.' && is_digit(at(i_ + 1)))) return lex_number();
    if (c == '"' || c == '\'') return lex_string(start, start, false, false, false);
    return lex_operator();
  }

  // Measures the blanks at the start of a logical line and compares the column with the open
  // blocks. It returns false only after recording an error.
  bool indentation() {
    std::size_t k = i_;
    std::uint32_t col = 0;
    while (k < s_.size()) {
      char c = s_[k];
      if (c == ' ') {
        ++col;
      } else if (c == '\t') {
        // A tab moves to the next multiple of 8: column 3 becomes 8, and column 8 becomes 16.
        col = (col / 8 + 1) * 8;
      } else if (c == '\f') {
        col = 0;
      } else {
        break;
      }
      ++k;
    }
    // Cleared before the early return below, so the same line is not measured twice.
    at_line_start_ = false;
    char c = at(k);
    // Blank lines, comment lines and continuation lines leave indentation
    // alone; a last line of blanks without a line end does not (as in Python).
    if ((k >= s_.size() && k == i_) || c == '\n' || c == '\r' || c == '#' || c == '\\') return true;
    if (col > indents_.back()) {
      indents_.push_back(col);
      emit(TokenKind::Indent, i_, k);
    } else {
      // Each closed block gives one Dedent of no width. With blocks at 0, 4 and 8, column 4 closes
      // one; column 2 closes two, lands on 0 and fails the check that follows.
      while (col < indents_.back()) {
        indents_.pop_back();
        emit(TokenKind::Dedent, k, k);
      }
      if (col != indents_.back()) {
        return fail("unindent does not match any outer indentation level", i_, k);
      }
    }
    i_ = k;
    return true;
  }

  // Validates text that was scanned without decoding, such as comments and string bodies. The
  // error names the first byte of the bad sequence.
  bool check_utf8(std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to;) {
      unsigned char b = static_cast<unsigned char>(s_[k]);
      if (b < 0x80) {
        ++k;
        continue;
      }
      char32_t cp;
      int len = utf8::decode_strict(s_, k, cp);
      if (len == 0) return fail("invalid UTF-8 in source", k, k + 1);
      k += len;
    }
    return true;
  }

  // Reads the longest identifier, then decides whether it is really the prefix of a string that
  // starts right after it.
  bool lex_name_or_string() {
    std::size_t start = i_;
    std::size_t k = i_;
    bool ascii = true;
    while (k < s_.size()) {
      unsigned char b = static_cast<unsigned char>(s_[k]);
      if (is_ascii_id_char(b)) {
        ++k;
        continue;
      }
      if (b < 0x80) break;
      char32_t cp;
      int len = utf8::decode_strict(s_, k, cp);
      if (len == 0) return fail("invalid UTF-8 in source", k, k + 1);
      // The first character needs the stricter start property; later ones may also be digits or
      // marks, for example.
      bool ok = (k == start) ? u_hasBinaryProperty(cp, UCHAR_XID_START) : u_hasBinaryProperty(cp, UCHAR_XID_CONTINUE);
      if (!ok) {
        // An unfit character is an error only in first place. Later it just ends the name, and the
        // next round examines it as the start of a token.
        if (k == start) {
          char buf[64];
          std::snprintf(buf, sizeof buf, "invalid character '%.*s' (U+%04X)", len, s_.data() + k,
                        static_cast<unsigned>(cp));
          return fail(buf, k, k + len);
        }
        break;
      }
      ascii = false;
      k += len;
    }
    char q = at(k);
    if (ascii && (q == '\'' || q == '"')) {
      // Letters that form no valid prefix stay a name, so print"x" gives a name and then a string.
      // The bytes flag is not handed on, as it does not change where the string ends; it can still
      // be read from the token's text.
      if (auto prefix = string_prefix(s_.substr(start, k - start)))
        return lex_string(start, k, prefix->raw, prefix->f, prefix->t);
    }
    emit(TokenKind::Name, start, k);
    i_ = k;
    return true;
  }

  // Reads a plain string whole, but for an f-string or t-string only emits the start token and
  // pushes a frame; run then sends the literal text to lex_fstring_literal.
  bool lex_string(std::size_t start, std::size_t qpos, bool raw, bool f, bool t) {
    char q = s_[qpos];
    // An empty string "" has a second quote but no third, so it is not taken for a triple quote.
    bool triple = at(qpos + 1) == q && at(qpos + 2) == q;
    std::size_t body = qpos + (triple ? 3 : 1);
    if (f || t) {
      if (frames_.size() + 1 >= kMaxFStringDepth) return fail("too many nested f-strings", start, body);
      emit(f ? TokenKind::FStringStart : TokenKind::TStringStart, start, body);
      // The current number of fields becomes the new frame's base, which keeps a string nested in
      // a field apart from the fields around it.
      frames_.push_back(StringFrame{q, triple, raw, t, static_cast<std::uint32_t>(start),
                                    static_cast<std::uint32_t>(fields_.size())});
      i_ = body;
      return true;
    }
    std::size_t k = body;
    while (true) {
      if (k >= s_.size()) {
        return fail(triple ? "unterminated triple-quoted string literal" : "unterminated string literal", start,
                    s_.size());
      }
      char c = s_[k];
      // A backslash hides the next character even in a raw string, so r"\"" does not end at the
      // inner quote. An escaped "\r\n" must be skipped whole, or its "\n" would count as an
      // unescaped line end.
      if (c == '\\') {
        if (at(k + 1) == '\r' && at(k + 2) == '\n') {
          k += 3;
        } else {
          k += 2;
        }
        continue;
      }
      if (c == '\0') return fail("source code cannot contain null bytes", k, k + 1);
      // Inside a triple-quoted string, one or two quotes are ordinary text.
      if (c == q && (!triple || (at(k + 1) == q && at(k + 2) == q))) break;
      if (!triple && (c == '\n' || c == '\r')) return fail("unterminated string literal", start, k);
      ++k;
    }
    k = std::min(k, s_.size());
    if (!check_utf8(body, k)) return false;
    std::size_t end = k + (triple ? 3 : 1);
    emit(TokenKind::String, start, end);
    i_ = end;
    return true;
  }

  // Literal text of an f-string (or of a format specifier inside one).
  void lex_fstring_literal() {
    StringFrame f = frames_.back();
    // run comes here only outside fields or when the top field is in its specifier, so an open
    // field of this frame means specifier text.
    bool in_spec = fields_.size() > f.field_base;
    TokenKind middle = f.is_t ? TokenKind::TStringMiddle : TokenKind::FStringMiddle;
    std::size_t start = i_;
    // Emits the text gathered so far, if any; f"{x}" therefore has no empty middle tokens. A bad
    // encoding shows only in failed_.
    auto flush = [&](std::size_t end) {
      if (end > start) {
        if (check_utf8(start, end)) emit(middle, start, end);
      }
    };
    std::size_t k = i_;
    while (true) {
      if (k >= s_.size()) {
        if (in_spec) {
          fail("f-string: expecting '}'", f.start, s_.size());
        } else {
          fail(f.triple ? "unterminated triple-quoted f-string literal" : "unterminated f-string literal", f.start,
               s_.size());
        }
        return;
      }
      char c = s_[k];
      if (c == '\0') {
        fail("source code cannot contain null bytes", k, k + 1);
        return;
      }
      if (c == '\\') {
        char n = at(k + 1);
        // Only the backslash is skipped, so the brace is still examined and may open a field.
        if (n == '{' || n == '}') {
          ++k;
        } else if (!f.raw && n == 'N' && at(k + 2) == '{') {
          std::size_t e = s_.find('}', k + 3);
          if (e == std::string_view::npos) {
            fail("f-string: malformed \\N character escape", k, s_.size());
            return;
          }
          k = e + 1;
        } else if (n == '\r' && at(k + 2) == '\n') {
          k += 3;
        } else {
          k += 2;
        }
        continue;
      }
      // Quotes used by code within a field do not reach this test, so f"{d["k"]}" may reuse the
      // outer quote.
      if (c == f.quote && (!f.triple || (at(k + 1) == f.quote && at(k + 2) == f.quote))) {
        if (in_spec) {
          fail("f-string: expecting '}'", f.start, k + 1);
          return;
        }
        flush(k);
        std::size_t qlen = f.triple ? 3 : 1;
        emit(f.is_t ? TokenKind::TStringEnd : TokenKind::FStringEnd, k, k + qlen);
        frames_.pop_back();
        i_ = k + qlen;
        return;
      }
      if (!f.triple && (c == '\n' || c == '\r')) {
        if (in_spec) {
          // Python 3.12 ends a single-quoted format specifier at the line end; only
          // blank lines and comments may come before the closing brace.
          flush(k);
          // Clearing the flag sends run back to next_regular, which reads the line end as NL and
          // then the closing brace.
          fields_.back().in_spec = false;
          i_ = k;
          return;
        }
        fail("unterminated f-string literal", f.start, k);
        return;
      }
      if (c == '{') {
        // Doubling escapes a brace only in the plain literal text; within a specifier each "{"
        // opens a nested field.
        if (!in_spec && at(k + 1) == '{') {
          k += 2;
          continue;
        }
        flush(k);
        if (failed_) return;
        emit(TokenKind::Op, k, k + 1, Op::LBrace);
        // Counts only this frame's open fields: three may be open at once, and a fourth is
        // refused.
        if (fields_.size() - f.field_base >= 3) {
          fail("f-string: expressions nested too deeply", k, k + 1);
          return;
        }
        // The field's brace is not pushed on brackets_; the stored size is what next_regular
        // compares to find the field's own colon and brace.
        fields_.push_back(Field{static_cast<std::uint32_t>(brackets_.size()), false});
        i_ = k + 1;
        return;
      }
      if (c == '}') {
        if (in_spec) {
          flush(k);
          if (failed_) return;
          emit(TokenKind::Op, k, k + 1, Op::RBrace);
          // Reading goes on in whatever encloses the field: the plain text, or the specifier of an
          // outer field.
          fields_.pop_back();
          i_ = k + 1;
          return;
        }
        if (at(k + 1) == '}') {
          k += 2;
          continue;
        }
        fail("f-string: single '}' is not allowed", k, k + 1);
        return;
      }
      ++k;
    }
  }

  // Moves k past the digits. False has two meanings: with failed_ set, an underscore was
  // misplaced, as in "1__0" or "1_"; without it, there was no digit at all and the caller must
  // report that.
  bool digits(std::size_t& k, bool (*ok)(char), const char* what) {
    // One or more digits, single underscores between them.
    if (!ok(at(k))) return false;
    while (true) {
      while (ok(at(k))) ++k;
      if (at(k) != '_') return true;
      if (!ok(at(k + 1))) return fail(std::string("invalid ") + what + " literal", k, k + 1);
      ++k;
    }
  }

  bool end_of_number(std::size_t k, const char* what) {
    // A keyword may follow a number directly ("1if x else y"); any other
    // identifier character makes the literal invalid.
    unsigned char c = static_cast<unsigned char>(at(k));
    if (k < s_.size() && (is_ascii_id_char(c) || c >= 0x80)) {
      static constexpr std::array<std::string_view, 8> kFollow = {"and", "else", "for", "if", "in", "is", "not", "or"};
      std::string_view rest = s_.substr(k);
      // Only the beginning of the remaining text is compared, and the word itself is left to be
      // read as the next token.
      for (auto w : kFollow) {
        if (rest.substr(0, w.size()) == w) return true;
      }
      return fail(std::string("invalid ") + what + " literal", k, k + 1);
    }
    return true;
  }

  bool lex_number() {
    std::size_t start = i_;
    std::size_t k = i_;
    auto finish_num = [&](std::size_t e, const char* what) {
      if (!end_of_number(e, what)) return false;
      emit(TokenKind::Number, start, e);
      i_ = e;
      return true;
    };
    char base = static_cast<char>(at(k + 1) | 0x20);
    if (s_[k] == '0' && (base == 'x' || base == 'o' || base == 'b')) {
      k += 2;
      // The unary plus turns each lambda into a plain function pointer, which gives the branches
      // of the conditional one common type.
      bool (*ok)(char) = base == 'x'   ? +[](char c) { return is_hex_digit(c); }
                         : base == 'o' ? +[](char c) { return c >= '0' && c <= '7'; }
                                       : +[](char c) { return c == '0' || c == '1'; };
      const char* what = base == 'x' ? "hexadecimal" : base == 'o' ? "octal" : "binary";
      // One underscore may follow the base prefix, as in "0x_ff".
      if (at(k) == '_') ++k;
      if (!digits(k, ok, what)) {
        // An underscore error is already recorded. Otherwise "0b2" is told apart from a bare "0b"
        // for a clearer message.
        if (failed_) return false;
        if (is_digit(at(k))) {
          return fail(std::string("invalid digit '") + at(k) + "' in " + what + " literal", k, k + 1);
        }
        return fail(std::string("invalid ") + what + " literal", start, k);
      }
      // In "0b12" the digits stop at the "2", which is named here before the general check at the
      // end of the number.
      if (is_digit(at(k))) {
        return fail(std::string("invalid digit '") + at(k) + "' in " + what + " literal", k, k + 1);
      }
      return finish_num(k, what);
    }
    bool is_float = false;
    bool leading_zero_problem = false;
    if (s_[k] != '.') {
      // A digit is known to be present here and at the decimal calls below, so false means an
      // error is recorded. This matters because false without one would make run treat the source
      // as ended.
      if (!digits(
              k, +[](char c) { return is_digit(c); }, "decimal"))
        return false;
      std::string_view ds = s_.substr(start, k - start);
      if (ds.size() > 1 && ds[0] == '0' && ds.find_first_not_of("0_") != std::string_view::npos) {
        // Only noted for now, because "007" is wrong but "007.5", "007e1" and "007j" are valid.
        // "00" and "0_0" pass, being all zeros.
        leading_zero_problem = true;
      }
      if (at(k) == '.') {
        is_float = true;
        ++k;
        if (is_digit(at(k)) && !digits(
                                   k, +[](char c) { return is_digit(c); }, "decimal"))
          return false;
      }
    } else {
      is_float = true;
      ++k;
      if (!digits(
              k, +[](char c) { return is_digit(c); }, "decimal"))
        return false;
    }
    if ((at(k) | 0x20) == 'e') {
      // k stays on the "e" until a digit is found. In "2e-3" e steps over the sign and k then
      // follows; in "1else" k does not move, and the number ends before the keyword.
      std::size_t e = k + 1;
      if (at(e) == '+' || at(e) == '-') ++e;
      if (is_digit(at(e))) {
        k = e;
        if (!digits(
                k, +[](char c) { return is_digit(c); }, "decimal"))
          return false;
        is_float = true;
      } else if (!(at(e) == 'l' && at(e + 1) == 's' && e == k + 1)) {
        // "1else": the keyword rule decides; anything else is a broken exponent.
        if (!end_of_number(k, "decimal")) return false;
        if (!(s_.substr(k, 4) == "else")) return fail("invalid decimal literal", k, e);
      }
    }
    // Returning here skips the leading-zero check, which does not apply to imaginary literals.
    if ((at(k) | 0x20) == 'j') {
      ++k;
      return finish_num(k, "imaginary");
    }
    if (leading_zero_problem && !is_float) {
      return fail("leading zeros in decimal integer literals are not permitted; use an 0o prefix for octal integers",
                  start, k);
    }
    return finish_num(k, "decimal");
  }

  // Picks the longest operator at this position, then updates the bracket stack, and emits the
  // token only if the bracket rules hold.
  bool lex_operator() {
    std::size_t k = i_;
    char c = s_[k];
    char n = at(k + 1);
    char n2 = at(k + 2);
    Op op = Op::None;
    std::size_t len = 1;
    // Takes the two-character form when the next character matches; otherwise it changes nothing
    // and the caller sets the shorter one.
    auto two = [&](char a, Op o) {
      if (n == a) {
        op = o;
        len = 2;
        return true;
      }
      return false;
    };
    switch (c) {
      case '(': op = Op::LPar; break;
      case ')': op = Op::RPar; break;
      case '[': op = Op::LSqb; break;
      case ']': op = Op::RSqb; break;
      case '{': op = Op::LBrace; break;
      case '}': op = Op::RBrace; break;
      case ',': op = Op::Comma; break;
      case ';': op = Op::Semi; break;
      case '~': op = Op::Tilde; break;
      case ':':
        if (!two('=', Op::ColonEqual)) op = Op::Colon;
        break;
      case '.':
        // Two points without a third give a single Dot, and the next round reads the other.
        if (n == '.' && n2 == '.') {
          op = Op::Ellipsis;
          len = 3;
        } else {
          op = Op::Dot;
        }
        break;
      case '!':
        if (!two('=', Op::NotEqual)) op = Op::Exclamation;
        break;
      case '@':
        if (!two('=', Op::AtEqual)) op = Op::At;
        break;
      case '+':
        if (!two('=', Op::PlusEqual)) op = Op::Plus;
        break;
      case '-':
        if (!two('=', Op::MinusEqual) && !two('>', Op::Arrow)) op = Op::Minus;
        break;
      case '%':
        if (!two('=', Op::PercentEqual)) op = Op::Percent;
        break;
      case '|':
        if (!two('=', Op::VBarEqual)) op = Op::VBar;
        break;
      case '&':
        if (!two('=', Op::AmperEqual)) op = Op::Amper;
        break;
      case '^':
        if (!two('=', Op::CircumFlexEqual)) op = Op::CircumFlex;
        break;
      case '=':
        if (!two('=', Op::EqEqual)) op = Op::Equal;
        break;
      case '*':
        // The doubled form must be tried before "*=", with a third character deciding between "**"
        // and "**=". The "/", "<" and ">" cases work the same way.
        if (n == '*') {
          op = n2 == '=' ? Op::DoubleStarEqual : Op::DoubleStar;
          len = n2 == '=' ? 3 : 2;
        } else if (!two('=', Op::StarEqual)) {
          op = Op::Star;
        }
        break;
      case '/':
        if (n == '/') {
          op = n2 == '=' ? Op::DoubleSlashEqual : Op::DoubleSlash;
          len = n2 == '=' ? 3 : 2;
        } else if (!two('=', Op::SlashEqual)) {
          op = Op::Slash;
        }
        break;
      case '<':
        if (n == '<') {
          op = n2 == '=' ? Op::LeftShiftEqual : Op::LeftShift;
          len = n2 == '=' ? 3 : 2;
        } else if (!two('=', Op::LessEqual)) {
          op = Op::Less;
        }
        break;
      case '>':
        if (n == '>') {
          op = n2 == '=' ? Op::RightShiftEqual : Op::RightShift;
          len = n2 == '=' ? 3 : 2;
        } else if (!two('=', Op::GreaterEqual)) {
          op = Op::Greater;
        }
        break;
      // Characters such as "$" or "?" end here, giving "invalid character '$' (U+0024)". Bytes
      // from 0x80 up were already sent to the name scanner.
      default: {
        char32_t cp = static_cast<unsigned char>(c);
        char buf[64];
        std::snprintf(buf, sizeof buf, "invalid character '%c' (U+%04X)", c, static_cast<unsigned>(cp));
        return fail(buf, k, k + 1);
      }
    }
    if (op == Op::LPar || op == Op::LSqb || op == Op::LBrace) {
      brackets_.push_back(Bracket{c, static_cast<std::uint32_t>(k)});
      // Checked after the push, so exactly max_brackets_ brackets may be open and the next one
      // fails.
      if (brackets_.size() > max_brackets_) return fail("too many nested parentheses", k, k + 1);
    } else if (op == Op::RPar || op == Op::RSqb || op == Op::RBrace) {
      std::uint32_t floor = 0;
      // A closing bracket within a field may match only brackets opened in that field; outside
      // fields the floor is 0, which also guards the read of an empty stack below.
      if (!frames_.empty() && fields_.size() > frames_.back().field_base) floor = fields_.back().depth;
      if (brackets_.size() <= floor) return fail(std::string("unmatched '") + c + "'", k, k + 1);
      char open = brackets_.back().ch;
      char want = open == '(' ? ')' : open == '[' ? ']' : '}';
      if (c != want) {
        return fail(std::string("closing parenthesis '") + c + "' does not match opening parenthesis '" + open + "'", k,
                    k + 1);
      }
      brackets_.pop_back();
    }
    emit(TokenKind::Op, k, k + len, op);
    i_ = k + len;
    return true;
  }

  // Runs only when no error was recorded. An unfinished f-string is reported before an open
  // bracket, since it may itself stand inside brackets.
  void finish() {
    std::size_t n = s_.size();
    if (!frames_.empty()) {
      const StringFrame& f = frames_.back();
      fail(fields_.size() > f.field_base ? "f-string: expecting '}'"
           : f.triple                    ? "unterminated triple-quoted f-string literal"
                                         : "unterminated f-string literal",
           f.start, n);
      return;
    }
    if (!brackets_.empty()) {
      // The innermost open bracket is the one reported: "([" names the "[".
      const Bracket& b = brackets_.back();
      fail(std::string("'") + b.ch + "' was never closed", b.pos, b.pos + 1);
      return;
    }
    // Source without a final line end still gets a Newline, of no width, so its last statement is
    // closed.
    if (line_has_token_) emit(TokenKind::Newline, n, n);
    // Closes each block still open and leaves only the bottom column 0.
    while (indents_.size() > 1) {
      indents_.pop_back();
      emit(TokenKind::Dedent, n, n);
    }
    emit(TokenKind::EndMarker, n, n);
  }
};

}  // namespace

TokenizeResult tokenize(std::string_view source, std::size_t enclosing_brackets) {
  TokenizeResult r;
  // Python refuses a NUL anywhere, escaped or inside a string included.
  std::size_t nul = source.find('\0');
  // Searching the whole source first means a NUL is reported ahead of any other error, even one
  // that lies earlier in the text.
  if (nul != std::string_view::npos) {
    r.ok = false;
    r.error = SyntaxError{"source code cannot contain null bytes", checked_cast<std::uint32_t>(nul),
                          checked_cast<std::uint32_t>(nul + 1)};
    return r;
  }
  // The caller's bracket count raises the nesting limit by the same amount.
  Tokenizer t(source, r, kMaxBracketDepth + enclosing_brackets);
  t.run();
  return r;
}

}  // namespace velto::pyast
