// The safety scans: small tokenizers that know just enough JavaScript and
// CSS to find strings, template literals, comments and escapes that cross a
// line break. They are deliberately not the full JavaScript parser: a body
// that does not parse is still scanned, and the regex-versus-division guess
// errs towards refusing.
#include <cstddef>
#include <string_view>

#include "template_formatter/embedded/body_reframe.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace velto::template_formatter {

namespace {

// After these keywords a `/` opens a regular expression.
bool is_pattern_keyword(std::string_view word) {
  static constexpr std::string_view kWords[] = {"in",    "new",    "case",   "else",   "void",
                                                "throw", "delete", "return", "typeof", "instanceof"};
  for (std::string_view k : kWords)
    if (word == k) return true;
  return false;
}

class BodyScanner {
 public:
  BodyScanner(std::string_view text, bool javascript) : t_(text), js_(javascript) {}

  bool refuses() { return js_ ? scan_javascript() : scan_css(); }

 private:
  std::size_t size() const { return t_.size(); }
  char at(std::size_t p) const { return p < t_.size() ? t_[p] : '\0'; }

  // Byte length of the line terminator at `p`, 0 when there is none: LF and
  // CR, and for JavaScript also U+2028 and U+2029.
  std::size_t terminator_at(std::size_t p) const {
    const char c = t_[p];
    if (c == '\n' || c == '\r') return 1;
    if (js_ && c == '\xE2' && p + 2 < t_.size() && t_[p + 1] == '\x80' && (t_[p + 2] == '\xA8' || t_[p + 2] == '\xA9'))
      return 3;
    return 0;
  }

  void skip_char() { utf8::decode(t_, i_); }

  // At a backslash with a character after it: refuses a line continuation,
  // else skips both.
  bool skip_escape() {
    if (terminator_at(i_ + 1)) return true;
    ++i_;
    skip_char();
    return false;
  }

  // From after the opening quote; the same quote ends it.
  bool scan_string(char quote) {
    while (i_ < size()) {
      if (terminator_at(i_)) return true;
      const char c = t_[i_];
      if (c == '\\') {
        if (i_ + 1 >= size()) {
          i_ = size();
          return false;
        }
        if (skip_escape()) return true;
        continue;
      }
      ++i_;
      if (c == quote) return false;
      if (static_cast<unsigned char>(c) >= 0x80) {
        --i_;
        skip_char();
      }
    }
    return false;
  }

  // From the `/` of `/*`, past the `*/` or to the end.
  bool scan_block_comment() {
    i_ += 2;
    while (i_ < size()) {
      if (t_[i_] == '*' && at(i_ + 1) == '/') {
        i_ += 2;
        return false;
      }
      if (terminator_at(i_)) return true;
      ++i_;
    }
    return false;
  }

  // From after the opening `/`; never refuses by itself.
  void scan_regex() {
    bool in_class = false;
    while (i_ < size()) {
      if (terminator_at(i_)) return;
      const char c = t_[i_];
      if (c == '\\') {
        ++i_;
        if (i_ < size()) skip_char();
        continue;
      }
      if (c == '[') {
        in_class = true;
      } else if (c == ']') {
        in_class = false;
      } else if (c == '/' && !in_class) {
        ++i_;
        while (i_ < size() && ascii::is_letter(t_[i_])) ++i_;
        return;
      }
      skip_char();
    }
  }

  // A quote between a division and the end of its line refuses. The answer
  // for the rest of a line is kept, so `a/b/c/...` stays linear.
  bool division_lookahead_refuses(std::size_t from) {
    if (from < quote_free_until_) return false;
    std::size_t j = from;
    while (j < size() && !terminator_at(j)) {
      const char c = t_[j];
      if (c == '"' || c == '\'' || c == '`') return true;
      ++j;
    }
    quote_free_until_ = j;
    return false;
  }

  // The JavaScript rows shared by the body and template substitutions:
  // `/`, identifiers, numbers, `++`/`--`, punctuators and anything else.
  bool scan_javascript_common(bool& pattern, bool& after_dot) {
    const char c = t_[i_];
    if (c == '/') {
      ++i_;
      if (pattern) {
        scan_regex();
        pattern = false;
      } else {
        if (division_lookahead_refuses(i_)) return true;
        pattern = true;
      }
      after_dot = false;
      return false;
    }
    if (ascii::is_letter(c) || c == '_' || c == '$') {
      const std::size_t start = i_;
      while (i_ < size() && (ascii::is_letter(t_[i_]) || ascii::is_digit(t_[i_]) || t_[i_] == '_' || t_[i_] == '$'))
        ++i_;
      pattern = !after_dot && is_pattern_keyword(t_.substr(start, i_ - start));
      after_dot = false;
      return false;
    }
    if (ascii::is_digit(c)) {
      while (i_ < size() && (ascii::is_letter(t_[i_]) || ascii::is_digit(t_[i_]) || t_[i_] == '_' || t_[i_] == '.'))
        ++i_;
      pattern = false;
      after_dot = false;
      return false;
    }
    if ((c == '+' || c == '-') && at(i_ + 1) == c) {
      i_ += 2;
      after_dot = false;
      return false;
    }
    if (std::string_view("!%&(*,:;=?[^{|~+-").find(c) != std::string_view::npos) {
      ++i_;
      pattern = true;
      after_dot = false;
      return false;
    }
    if (c == '.') {
      ++i_;
      pattern = false;
      after_dot = true;
      return false;
    }
    if (c == '#') {
      ++i_;
      pattern = false;
      return false;
    }
    skip_char();
    pattern = false;
    after_dot = false;
    return false;
  }

  // From after "${" up to its closing `}`: everything must stay on one line.
  bool scan_substitution() {
    std::size_t depth = 1;
    bool pattern = true;
    bool after_dot = false;
    while (i_ < size()) {
      const char c = t_[i_];
      if (c == '\t' || c == '\f' || c == ' ') {
        ++i_;
        continue;
      }
      if (terminator_at(i_) || c == '`') return true;
      if (c == '"' || c == '\'') {
        ++i_;
        if (scan_string(c)) return true;
        pattern = false;
        after_dot = false;
        continue;
      }
      if (c == '/' && at(i_ + 1) == '/') return true;
      if (c == '/' && at(i_ + 1) == '*') {
        if (scan_block_comment()) return true;
        continue;
      }
      if (c == '{') {
        ++depth;
        ++i_;
        pattern = true;
        after_dot = false;
        continue;
      }
      if (c == '}') {
        ++i_;
        if (--depth == 0) return false;
        pattern = false;
        after_dot = false;
        continue;
      }
      if (scan_javascript_common(pattern, after_dot)) return true;
    }
    return true;  // the text ends inside the substitution
  }

  // From after the opening backtick.
  bool scan_template_literal() {
    while (i_ < size()) {
      if (terminator_at(i_)) return true;
      const char c = t_[i_];
      if (c == '\\') {
        if (i_ + 1 >= size()) {
          i_ = size();
          return false;
        }
        if (skip_escape()) return true;
        continue;
      }
      if (c == '`') {
        ++i_;
        return false;
      }
      if (c == '$' && at(i_ + 1) == '{') {
        i_ += 2;
        if (scan_substitution()) return true;
        continue;
      }
      skip_char();
    }
    return false;
  }

  bool scan_javascript() {
    bool pattern = true;
    bool after_dot = false;
    while (i_ < size()) {
      const char c = t_[i_];
      if (const std::size_t lt = terminator_at(i_)) {
        i_ += lt;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\f') {
        ++i_;
        continue;
      }
      if (c == '"' || c == '\'' || c == '`') {
        ++i_;
        if (c == '`' ? scan_template_literal() : scan_string(c)) return true;
        pattern = false;
        after_dot = false;
        continue;
      }
      if (c == '/' && at(i_ + 1) == '/') {
        while (i_ < size() && !terminator_at(i_)) ++i_;
        continue;
      }
      if (c == '/' && at(i_ + 1) == '*') {
        if (scan_block_comment()) return true;
        continue;
      }
      if (scan_javascript_common(pattern, after_dot)) return true;
    }
    return false;
  }

  bool scan_css() {
    while (i_ < size()) {
      const char c = t_[i_];
      if (c == '"' || c == '\'') {
        ++i_;
        if (scan_string(c)) return true;
        continue;
      }
      if (c == '\\') {
        ++i_;
        if (i_ >= size()) continue;
        if (terminator_at(i_)) return true;
        skip_char();
        continue;
      }
      if (c == '/' && at(i_ + 1) == '*') {
        if (scan_block_comment()) return true;
        continue;
      }
      ++i_;
    }
    return false;
  }

  std::string_view t_;
  bool js_;
  std::size_t i_ = 0;
  std::size_t quote_free_until_ = 0;  // no quote in [earlier look-ahead start, this)
};

}  // namespace

bool scan_embedded_body(std::string_view text, EmbeddedLanguage language) {
  if (language != EmbeddedLanguage::JavaScript && language != EmbeddedLanguage::Css) return false;
  return BodyScanner(text, language == EmbeddedLanguage::JavaScript).refuses();
}

}  // namespace velto::template_formatter
