/*
 * Checks a regular expression pattern for syntax errors without compiling or matching it. The
 * constructor decodes the UTF-8 text into units_, a first scan counts the groups, and a recursive
 * descent from disjunction to alternative to term then moves pos_ through the units. References
 * are compared with the groups last, since they may point forward. The first failure keeps its
 * message and moves pos_ to the end, which makes the parsing loops run out. The u and v flags
 * select the strict grammar; without them many malformed escapes and brackets count as plain
 * characters.
 */
#include "js/regexp.h"

#include <string>
#include <vector>

#include "js/unicode.h"
#include "text/utf8.h"

namespace velto::js {

namespace {

// Lies above the last code point, 0x10FFFF, so no decoded character equals it. Class parsing also
// uses it as the value of an escape such as \d that has no single character.
constexpr char32_t kEnd = 0xFFFFFFFF;

bool is_syntax_char(char32_t c) {
  switch (c) {
    case '^':
    case '$':
    case '\\':
    case '.':
    case '*':
    case '+':
    case '?':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case '|': return true;
    default: return false;
  }
}

bool is_decimal(char32_t c) { return c >= '0' && c <= '9'; }
// Gives -1 for kEnd as well, so digit loops stop at the end of the pattern without a test of their
// own.
int hex_digit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One parse of a pattern. Works on code points in unicode mode and on
// UTF-16 code units otherwise, as the language does.
class RegExpChecker {
 public:
  RegExpChecker(std::string_view pattern, bool unicode, bool sets) : unicode_(unicode || sets), sets_(sets) {
    std::size_t i = 0;
    while (i < pattern.size()) {
      char32_t c;
      int len = utf8::decode_strict(pattern, i, c);
      // Undecodable input is replaced one byte at a time, so i moves forward on every round.
      if (len == 0) {
        c = 0xFFFD;
        len = 1;
      }
      i += static_cast<std::size_t>(len);
      if (!unicode_ && c > 0xFFFF) {
        // Splits into a surrogate pair: 0x1F600 becomes 0xF600, whose upper bits give 0xD83D and
        // lower ten bits 0xDE00.
        c -= 0x10000;
        units_.push_back(0xD800 + (c >> 10));
        units_.push_back(0xDC00 + (c & 0x3FF));
      } else {
        units_.push_back(c);
      }
    }
  }

  const char* run() {
    // Must run first, because whether `\k` starts a named reference depends on a named group that
    // may come later.
    prescan_groups();
    if (error_) return error_;
    parse_disjunction();
    // The top-level disjunction stops at a `)` that no group opened, which leaves input over.
    if (!error_ && pos_ < units_.size()) fail(units_[pos_] == ')' ? "unmatched )" : "unexpected character");
    if (!error_) {
      // Without unicode mode a number beyond the last group is tolerated, as in `(a)\2`.
      if (max_backreference_ > group_count_ && unicode_) fail("backreference to a missing group");
      for (const auto& name : named_references_) {
        bool found = false;
        for (const auto& g : group_names_) found = found || g == name;
        if (!found) fail("reference to an undefined group name");
      }
    }
    return error_;
  }

 private:
  char32_t peek(std::size_t k = 0) const { return pos_ + k < units_.size() ? units_[pos_ + k] : kEnd; }
  bool eat(char32_t c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  void fail(const char* why) {
    // Later failures are often consequences of the first, so only the first message is kept.
    if (!error_) error_ = why;
    pos_ = units_.size();
  }

  // Counts capturing groups and collects their names before the real parse,
  // since references may come before the groups they name.
  void prescan_groups() {
    bool in_class = false;
    for (std::size_t i = 0; i < units_.size(); ++i) {
      char32_t c = units_[i];
      if (c == '\\') {
        // Skips the escaped character, so `\(` is not counted and `\[` opens no class.
        ++i;
      } else if (c == '[') {
        in_class = true;
      } else if (c == ']') {
        in_class = false;
      } else if (c == '(' && !in_class) {
        if (i + 1 < units_.size() && units_[i + 1] == '?') {
          // `(?<n>` captures, whereas `(?<=` and `(?<!` are lookbehinds and `(?:` only groups.
          if (i + 2 < units_.size() && units_[i + 2] == '<' && i + 3 < units_.size() && units_[i + 3] != '=' &&
              units_[i + 3] != '!') {
            ++group_count_;
            has_named_groups_ = true;
          }
        } else {
          ++group_count_;
        }
      }
    }
  }

  void parse_disjunction() {
    // Bounds the recursion. The top level uses one step itself, so 499 nested groups pass and the
    // next one fails; nested v-mode classes draw on the same budget.
    if (++depth_ > 500) {
      fail("pattern nested too deeply");
      return;
    }
    parse_alternative();
    while (!error_ && eat('|')) parse_alternative();
    --depth_;
  }

  // Stops in front of `|` or `)` and leaves it to the caller. Reading no term at all is valid, as
  // in `a||b` or `()`.
  void parse_alternative() {
    while (!error_ && pos_ < units_.size() && peek() != '|' && peek() != ')') parse_term();
  }

  // {n}, {n,}, {n,m}; leaves pos_ after it and returns true when one is there.
  bool try_braced_quantifier(bool consume) {
    std::size_t save = pos_;
    if (!eat('{')) return false;
    // Doubles, so that a very long run of digits cannot overflow an integer.
    double lo = 0, hi = -1;
    bool digits = false;
    while (is_decimal(peek())) {
      lo = lo * 10 + (peek() - '0');
      ++pos_;
      digits = true;
    }
    if (!digits) {
      pos_ = save;
      return false;
    }
    if (eat(',')) {
      if (is_decimal(peek())) {
        hi = 0;
        while (is_decimal(peek())) {
          hi = hi * 10 + (peek() - '0');
          ++pos_;
        }
      } else {
        hi = -2;  // unbounded
      }
    } else {
      hi = lo;
    }
    // Not a quantifier after all, as in `a{2,x`, so pos_ goes back to the brace and the caller
    // decides whether a literal `{` is allowed.
    if (!eat('}')) {
      pos_ = save;
      return false;
    }
    // `{3,2}` fails here, while `{3,}` passes because its -2 is not compared.
    if (hi >= 0 && hi < lo) {
      fail("numbers out of order in quantifier");
      return true;
    }
    if (!consume) pos_ = save;
    return true;
  }

  bool at_quantifier() {
    char32_t c = peek();
    if (c == '*' || c == '+' || c == '?') return true;
    if (c == '{') return try_braced_quantifier(false);
    return false;
  }

  void parse_quantifier_if_any(bool quantifiable) {
    if (!at_quantifier()) return;
    // Assertions match a position rather than text, so `^*` or `\b+` is an error.
    if (!quantifiable) {
      fail("nothing to repeat");
      return;
    }
    if (peek() == '{') try_braced_quantifier(true);
    else ++pos_;
    // A following `?` makes the quantifier lazy, as in `a+?`.
    eat('?');
  }

  void parse_term() {
    char32_t c = peek();
    switch (c) {
      case '^':
      case '$':
        ++pos_;
        parse_quantifier_if_any(false);
        return;
      case '(': {
        ++pos_;
        bool quantifiable = true;
        if (eat('?')) {
          if (eat(':')) {
          } else if (eat('=') || eat('!')) {
            quantifiable = !unicode_;  // lookaheads repeat only in the web-compatible grammar
          } else if (peek() == '<' && (peek(1) == '=' || peek(1) == '!')) {
            // Tested before the named group, which would otherwise take the `<` and read `=` or
            // `!` as part of a name.
            pos_ += 2;
            quantifiable = false;
          } else if (eat('<')) {
            parse_group_name(true);
          } else {
            fail("invalid group");
            return;
          }
        }
        parse_disjunction();
        if (!eat(')')) {
          fail("unterminated group");
          return;
        }
        parse_quantifier_if_any(quantifiable);
        return;
      }
      case ')': fail("unmatched )"); return;
      case '*':
      case '+':
      case '?': fail("nothing to repeat"); return;
      case '{':
        // No atom precedes this brace. `{2}` would be a quantifier without a target, but outside
        // unicode mode a brace as in `{a` is a plain character.
        if (unicode_ || try_braced_quantifier(false)) {
          fail(unicode_ ? "lone { in unicode mode" : "nothing to repeat");
          return;
        }
        ++pos_;
        parse_quantifier_if_any(true);
        return;
      case '}':
      case ']':
        if (unicode_) {
          fail("lone bracket in unicode mode");
          return;
        }
        ++pos_;
        parse_quantifier_if_any(true);
        return;
      case '[':
        ++pos_;
        if (sets_) parse_class_set();
        else parse_class();
        parse_quantifier_if_any(true);
        return;
      case '\\': {
        ++pos_;
        bool quantifiable = parse_atom_escape();
        parse_quantifier_if_any(quantifiable);
        return;
      }
      default:
        ++pos_;
        parse_quantifier_if_any(true);
        return;
    }
  }

  // After "(?<" or "\k<": a name and ">".
  void parse_group_name(bool defining) {
    std::string name;
    bool first = true;
    while (true) {
      char32_t c = peek();
      if (c == '>') {
        ++pos_;
        break;
      }
      if (c == kEnd) {
        fail("unterminated group name");
        return;
      }
      ++pos_;
      if (c == '\\') {
        if (!eat('u')) {
          fail("invalid group name");
          return;
        }
        if (!read_unicode_escape(c, true)) {
          fail("invalid group name");
          return;
        }
      } else if (c >= 0xD800 && c <= 0xDBFF && peek() >= 0xDC00 && peek() <= 0xDFFF) {
        // Outside unicode mode one character may be stored as two units, and the identifier tests
        // need the whole: 0xD835 and 0xDC9C join to 0x1D49C.
        c = 0x10000 + ((c - 0xD800) << 10) + (peek() - 0xDC00);
        ++pos_;
      }
      if (!(first ? is_id_start(c) : is_id_continue(c))) {
        fail("invalid group name");
        return;
      }
      utf8::append(name, c);
      first = false;
    }
    if (name.empty()) {
      fail("empty group name");
      return;
    }
    if (defining) {
      for (const auto& g : group_names_)
        if (g == name) {
          fail("duplicate group name");
          return;
        }
      group_names_.push_back(std::move(name));
    } else {
      named_references_.push_back(std::move(name));
    }
  }

  // After "\u": XXXX (with a following \uXXXX low surrogate in unicode mode)
  // or, in unicode mode or group names, {X...}.
  bool read_unicode_escape(char32_t& out, bool allow_braces) {
    if (peek() == '{' && (unicode_ || allow_braces)) {
      ++pos_;
      char32_t v = 0;
      int n = 0;
      while (hex_digit(peek()) >= 0) {
        v = v * 16 + static_cast<char32_t>(hex_digit(peek()));
        // Checked at each digit, so v stays small enough that the next multiplication by 16 cannot
        // overflow.
        if (v > 0x10FFFF) return false;
        ++pos_;
        ++n;
      }
      if (n == 0 || !eat('}')) return false;
      out = v;
      return true;
    }
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      int h = hex_digit(peek());
      if (h < 0) return false;
      v = v * 16 + static_cast<char32_t>(h);
      ++pos_;
    }
    if ((unicode_ || allow_braces) && v >= 0xD800 && v <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
      std::size_t save = pos_;
      pos_ += 2;
      char32_t lo = 0;
      bool ok = true;
      for (int i = 0; i < 4 && ok; ++i) {
        int h = hex_digit(peek());
        if (h < 0) ok = false;
        else {
          lo = lo * 16 + static_cast<char32_t>(h);
          ++pos_;
        }
      }
      if (ok && lo >= 0xDC00 && lo <= 0xDFFF) v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
      else pos_ = save;
    }
    out = v;
    return true;
  }

  // \p{Name} or \p{Name=Value}; names are checked for shape only.
  bool parse_property_escape() {
    if (!eat('{')) return false;
    int n = 0;
    while (peek() != '}') {
      char32_t c = peek();
      // Also refuses kEnd, which ends the loop when the closing brace is absent.
      if (!(is_ascii_letter(c) || is_decimal(c) || c == '_' || c == '=')) return false;
      ++pos_;
      ++n;
    }
    ++pos_;
    return n > 0;
  }

  // Returns whether the escape may be quantified (assertions may not).
  bool parse_atom_escape() {
    char32_t c = peek();
    if (c == kEnd) {
      fail("\\ at end of pattern");
      return false;
    }
    if (c == 'b' || c == 'B') {
      ++pos_;
      return false;
    }
    if (c >= '1' && c <= '9') {
      double n = 0;
      while (is_decimal(peek())) {
        n = n * 10 + (peek() - '0');
        ++pos_;
      }
      // Only the largest number is kept, because run compares it with the final group count;
      // `\2(a)(b)` is valid although the groups come later.
      if (n > max_backreference_) max_backreference_ = n;
      return true;
    }
    if (c == 'k' && (unicode_ || has_named_groups_)) {
      ++pos_;
      if (!eat('<')) {
        fail("invalid named reference");
        return false;
      }
      parse_group_name(false);
      return true;
    }
    char32_t ignored;
    // Outside a class only the syntax matters, so the character itself is dropped.
    parse_character_escape(ignored, false);
    return true;
  }

  // Sets `value` to the character, or kEnd for a class escape (\d, \p{...}).
  void parse_character_escape(char32_t& value, bool in_class) {
    char32_t c = peek();
    ++pos_;
    value = c;
    switch (c) {
      case 'd':
      case 'D':
      case 's':
      case 'S':
      case 'w':
      case 'W': value = kEnd; return;
      case 'p':
      case 'P':
        // Without unicode mode `\p` simply means the letter p.
        if (unicode_) {
          if (!parse_property_escape()) fail("invalid property escape");
          value = kEnd;
        }
        return;
      case 'f': value = '\f'; return;
      case 'n': value = '\n'; return;
      case 'r': value = '\r'; return;
      case 't': value = '\t'; return;
      case 'v': value = '\v'; return;
      case 'c':
        if (is_ascii_letter(peek()) || (!unicode_ && in_class && (is_decimal(peek()) || peek() == '_'))) {
          // The control character is the letter modulo 32: J is 0x4A, which gives 10, a line feed.
          value = peek() % 32;
          ++pos_;
        } else if (unicode_) {
          fail("invalid control escape");
        } else {
          --pos_;  // a lone backslash: the c is read again as itself
          value = '\\';
        }
        return;
      case '0':
        if (is_decimal(peek())) {
          if (unicode_) {
            fail("invalid decimal escape");
            return;
          }
          while (peek() >= '0' && peek() <= '7') ++pos_;  // legacy octal
        }
        value = 0;
        return;
      case 'x': {
        // Both digits are examined before either is consumed, so outside unicode mode `\x4` reads
        // as a plain `x` followed by `4`.
        int h1 = hex_digit(peek()), h2 = hex_digit(peek(1));
        if (h1 >= 0 && h2 >= 0) {
          value = static_cast<char32_t>(h1 * 16 + h2);
          pos_ += 2;
        } else if (unicode_) {
          fail("invalid hexadecimal escape");
        }
        return;
      }
      case 'u': {
        std::size_t save = pos_;
        if (!read_unicode_escape(value, false)) {
          if (unicode_) fail("invalid unicode escape");
          // A failed read may stop partway through the digits, so pos_ returns to just after the
          // `u`.
          pos_ = save;
          value = 'u';
        }
        return;
      }
      case kEnd: fail("\\ at end of pattern"); return;
      default:
        if (unicode_) {
          // Unicode mode allows a backslash only before characters that have a syntactic role, so
          // `\a` is an error there and a plain `a` otherwise.
          if (!(is_syntax_char(c) || c == '/' || (in_class && c == '-'))) fail("invalid identity escape");
          return;
        }
        if (c >= '1' && c <= '9' && in_class) {
          while (peek() >= '0' && peek() <= '7') ++pos_;  // legacy octal in a class
          return;
        }
        // Outside a class parse_atom_escape has already taken this `\k`, so the check catches it
        // inside one.
        if (c == 'k' && has_named_groups_) fail("invalid named reference");
        return;
    }
  }

  // One class atom; `value` is kEnd for a class escape.
  bool parse_class_atom(char32_t& value) {
    char32_t c = peek();
    if (c == kEnd) {
      fail("unterminated character class");
      return false;
    }
    ++pos_;
    if (c != '\\') {
      value = c;
      return true;
    }
    if (peek() == 'b') {
      ++pos_;
      // In a class `\b` is the backspace character, not a word boundary.
      value = '\b';
      return true;
    }
    if (unicode_ && peek() == '-') {
      ++pos_;
      value = '-';
      return true;
    }
    parse_character_escape(value, true);
    return !error_;
  }

  void parse_class() {
    eat('^');
    while (!error_) {
      // The first unescaped `]` closes the class, even directly after the opening, so `[]` and
      // `[^]` are complete.
      if (peek() == ']') {
        ++pos_;
        return;
      }
      char32_t a;
      if (!parse_class_atom(a)) return;
      // A hyphen right before `]` is a literal, as in `[a-]`.
      if (peek() == '-' && peek(1) != ']' && peek(1) != kEnd) {
        ++pos_;
        char32_t b;
        if (!parse_class_atom(b)) return;
        // `[\d-x]` has no lower bound to compare; outside unicode mode its parts are accepted as
        // separate members.
        if (a == kEnd || b == kEnd) {
          if (unicode_) fail("class escape in a range");
          continue;
        }
        // `[z-a]` fails since 0x7A exceeds 0x61. A range from U+1F600 to U+1F601 also fails
        // without unicode mode, where its middle reads as 0xDE00 to 0xD83D.
        if (a > b) fail("range out of order in character class");
      }
    }
  }

  // Set notation (flag v): nested classes and operators; checked for
  // balance and escapes, not for every operator rule.
  void parse_class_set() {
    if (++depth_ > 500) {
      fail("pattern nested too deeply");
      return;
    }
    eat('^');
    while (!error_) {
      char32_t c = peek();
      if (c == kEnd) {
        fail("unterminated character class");
        return;
      }
      if (c == ']') {
        ++pos_;
        // Lowered on this exit alone; the other ways out have failed, and the parse is then over.
        --depth_;
        return;
      }
      if (c == '[') {
        ++pos_;
        parse_class_set();
        continue;
      }
      if (c == '\\') {
        ++pos_;
        if (peek() == 'q' && peek(1) == '{') {
          pos_ += 2;
          while (peek() != '}' && peek() != kEnd) {
            // Steps over the backslash so that an escaped `}` does not end the `\q{` list. pos_
            // may pass the end here, which peek answers with kEnd.
            if (peek() == '\\') ++pos_;
            ++pos_;
          }
          if (!eat('}')) fail("unterminated string alternative");
          continue;
        }
        if (peek() == 'b') {
          ++pos_;
          continue;
        }
        char32_t ignored;
        char32_t e = peek();
        // Set notation lets these punctuators be escaped too, whereas parse_character_escape would
        // refuse nearly all of them in unicode mode.
        if (e == '&' || e == '-' || e == '!' || e == '#' || e == '%' || e == ',' || e == ':' || e == ';' || e == '<' ||
            e == '=' || e == '>' || e == '@' || e == '`' || e == '~') {
          ++pos_;
          continue;
        }
        parse_character_escape(ignored, true);
        continue;
      }
      if (c == '(' || c == ')' || c == '{' || c == '}' || c == '/' || c == '|') {
        fail("character must be escaped in a class set");
        return;
      }
      ++pos_;
    }
  }

  // Code points in unicode mode, UTF-16 code units otherwise; pos_ indexes this vector, not the
  // source bytes.
  std::vector<char32_t> units_;
  std::size_t pos_ = 0;
  bool unicode_;
  bool sets_;
  bool has_named_groups_ = false;
  int depth_ = 0;
  double group_count_ = 0;
  double max_backreference_ = 0;
  std::vector<std::string> group_names_;
  std::vector<std::string> named_references_;
  // Points to a string literal, so the message stays valid after the checker is gone, which
  // check_regexp relies on.
  const char* error_ = nullptr;
};

}  // namespace

const char* check_regexp(std::string_view pattern, std::string_view flags) {
  // Only u and v affect the grammar here; the other flags are neither used nor validated.
  bool unicode = flags.find('u') != std::string_view::npos;
  bool sets = flags.find('v') != std::string_view::npos;
  RegExpChecker checker(pattern, unicode, sets);
  return checker.run();
}

}  // namespace velto::js
