#include "template_formatter/white_space_style.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "text/ascii.h"
#include "text/utf8.h"

namespace velto::template_formatter {

namespace {

// The named character references that stand for ASCII, which can make or
// break a declaration. Another name before a semicolon is read both ways
// (style_preserves_white_space): as a character, which a name of the
// browser's table is, and as written, which an unknown name stays.
struct NamedReference {
  std::string_view name;
  std::string_view text;
};
constexpr std::array<NamedReference, 49> kAsciiReferences = {{
    {"AMP", "&"},        {"DiacriticalGrave", "`"},
    {"GT", ">"},         {"Hat", "^"},
    {"LT", "<"},         {"NewLine", "\n"},
    {"QUOT", "\""},      {"Tab", "\t"},
    {"UnderBar", "_"},   {"VerticalLine", "|"},
    {"amp", "&"},        {"apos", "'"},
    {"ast", "*"},        {"bsol", "\\"},
    {"colon", ":"},      {"comma", ","},
    {"commat", "@"},     {"dollar", "$"},
    {"equals", "="},     {"excl", "!"},
    {"fjlig", "fj"},     {"grave", "`"},
    {"gt", ">"},         {"lbrace", "{"},
    {"lbrack", "["},     {"lcub", "{"},
    {"lowbar", "_"},     {"lpar", "("},
    {"lsqb", "["},       {"lt", "<"},
    {"midast", "*"},     {"num", "#"},
    {"percnt", "%"},     {"period", "."},
    {"plus", "+"},       {"quest", "?"},
    {"quot", "\""},      {"rbrace", "}"},
    {"rbrack", "]"},     {"rcub", "}"},
    {"rpar", ")"},       {"rsqb", "]"},
    {"semi", ";"},       {"sol", "/"},
    {"verbar", "|"},     {"vert", "|"},
    {"nvlt", "<\u20D2"}, {"nvgt", ">\u20D2"},
    {"bne", "=\u20E5"},
}};
// Of those, the ones a browser also reads without their semicolon.
constexpr std::array<std::string_view, 8> kWithoutSemicolon = {"AMP", "amp", "GT", "gt", "LT", "lt", "QUOT", "quot"};

bool is_alnum(char c) { return ascii::is_letter(c) || ascii::is_digit(c); }

// `&#...;`: the code point a browser reads, or nullopt where no digits follow.
std::optional<char32_t> numeric_reference(std::string_view s, std::size_t& i) {
  std::size_t j = i + 2;
  const bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
  if (hex) ++j;
  const std::size_t digits = j;
  std::uint32_t value = 0;
  for (; j < s.size() && (hex ? ascii::is_hex_digit(s[j]) : ascii::is_digit(s[j])); ++j) {
    const std::uint32_t digit = hex ? static_cast<std::uint32_t>(ascii::hex_value(s[j])) : std::uint32_t(s[j] - '0');
    value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + digit, 0x110000);
  }
  if (j == digits) return std::nullopt;
  if (j < s.size() && s[j] == ';') ++j;
  i = j;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  return static_cast<char32_t>(value);
}

// The attribute value as a browser hands it to CSS. A name of no ASCII
// reference before a semicolon becomes U+FFFD when `others_as_characters`,
// and sets `saw_other`.
std::string decode_attribute_value(std::string_view s, bool others_as_characters, bool& saw_other) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '\0') {
      utf8::append(out, 0xFFFD);
      ++i;
      continue;
    }
    if (c != '&' || i + 1 == s.size()) {
      out += c;
      ++i;
      continue;
    }
    if (s[i + 1] == '#') {
      if (auto code = numeric_reference(s, i)) {
        utf8::append(out, *code);
        continue;
      }
      out += c;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < s.size() && is_alnum(s[end])) ++end;
    const std::string_view name = s.substr(i + 1, end - i - 1);
    const NamedReference* found = nullptr;
    for (const NamedReference& r : kAsciiReferences)
      if (r.name == name) found = &r;
    if (found && end < s.size() && s[end] == ';') {
      out += found->text;
      i = end + 1;
      continue;
    }
    // Without its semicolon, and then only before neither a letter, a digit
    // nor "=": the name runs to `end`, so it matched whole.
    bool legacy = false;
    for (std::string_view n : kWithoutSemicolon) legacy = legacy || n == name;
    if (found && legacy && (end == s.size() || s[end] != '=')) {
      out += found->text;
      i = end;
      continue;
    }
    if (!found && !name.empty() && end < s.size() && s[end] == ';') {
      saw_other = true;
      if (others_as_characters) {
        utf8::append(out, 0xFFFD);
        i = end + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

// CSS, on the decoded bytes. Bytes from 0x80 on are parts of names, as
// every non-ASCII character is.
bool is_newline(char c) { return c == '\n' || c == '\r' || c == '\f'; }
bool is_space(char c) { return c == ' ' || c == '\t' || is_newline(c); }
bool is_name_start(char c) { return ascii::is_letter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80; }
bool is_name_char(char c) { return is_name_start(c) || ascii::is_digit(c) || c == '-'; }

enum class Kind { Space, Ident, Function, Colon, Semicolon, Bang, Open, Close, Other };

struct Token {
  Kind kind = Kind::Other;
  std::string name;  // of an Ident or a Function, ASCII letters in lower case
  char bracket = 0;  // of a Close; the one awaited, of an Open or a Function
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view s) : s_(s) {}

  // The next token, or nullopt at the end; comments are skipped.
  std::optional<Token> next() {
    while (s_.substr(i_, 2) == "/*") {
      const std::size_t close = s_.find("*/", i_ + 2);
      i_ = close == std::string_view::npos ? s_.size() : close + 2;
    }
    if (i_ >= s_.size()) return std::nullopt;
    const char c = s_[i_];
    Token t;
    if (is_space(c)) {
      while (i_ < s_.size() && is_space(s_[i_])) ++i_;
      t.kind = Kind::Space;
    } else if (c == '"' || c == '\'') {
      string(c);
    } else if (starts_number(i_)) {
      number();
    } else if (starts_ident(i_)) {
      ident_like(t);
    } else if (c == '#' && ((i_ + 1 < s_.size() && is_name_char(s_[i_ + 1])) || valid_escape(i_ + 1))) {
      ++i_;
      name();
    } else if (c == '@' && starts_ident(i_ + 1)) {
      ++i_;
      name();
    } else {
      ++i_;
      constexpr std::string_view kOpening = "([{", kClosing = ")]}";
      if (const std::size_t k = kOpening.find(c); k != std::string_view::npos) {
        t.kind = Kind::Open;
        t.bracket = kClosing[k];
      } else if (kClosing.find(c) != std::string_view::npos) {
        t.kind = Kind::Close;
        t.bracket = c;
      } else if (c == ':' || c == ';' || c == '!') {
        t.kind = c == ':' ? Kind::Colon : c == ';' ? Kind::Semicolon : Kind::Bang;
      }
    }
    return t;
  }

 private:
  bool valid_escape(std::size_t i) const {
    return i < s_.size() && s_[i] == '\\' && !(i + 1 < s_.size() && is_newline(s_[i + 1]));
  }
  bool starts_ident(std::size_t i) const {
    if (i >= s_.size()) return false;
    if (s_[i] == '-')
      return (i + 1 < s_.size() && (is_name_start(s_[i + 1]) || s_[i + 1] == '-')) || valid_escape(i + 1);
    return is_name_start(s_[i]) || valid_escape(i);
  }
  bool starts_number(std::size_t i) const {
    const auto digit = [&](std::size_t k) { return k < s_.size() && ascii::is_digit(s_[k]); };
    if (i >= s_.size()) return false;
    const char c = s_[i];
    if (c == '+' || c == '-') return digit(i + 1) || (i + 1 < s_.size() && s_[i + 1] == '.' && digit(i + 2));
    if (c == '.') return digit(i + 1);
    return digit(i);
  }
  void skip_newline() {
    if (s_.substr(i_, 2) == "\r\n") ++i_;
    ++i_;
  }
  // After a backslash: the escaped character, appended to `out`.
  void escape(std::string& out) {
    if (i_ >= s_.size()) {
      utf8::append(out, 0xFFFD);
      return;
    }
    if (ascii::is_hex_digit(s_[i_])) {
      std::uint32_t value = 0;
      for (int k = 0; k < 6 && i_ < s_.size() && ascii::is_hex_digit(s_[i_]); ++k, ++i_)
        value = value * 16 + static_cast<std::uint32_t>(ascii::hex_value(s_[i_]));
      if (i_ < s_.size() && is_space(s_[i_])) skip_newline();
      if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
      utf8::append(out, static_cast<char32_t>(value));
      return;
    }
    const std::size_t start = i_;
    utf8::decode(s_, i_);
    out.append(s_.substr(start, i_ - start));
  }
  std::string name() {
    std::string out;
    while (i_ < s_.size()) {
      if (is_name_char(s_[i_])) {
        out += ascii::to_lower(s_[i_++]);
      } else if (valid_escape(i_)) {
        ++i_;
        std::string escaped;
        escape(escaped);
        for (char e : escaped) out += ascii::to_lower(e);
      } else {
        break;
      }
    }
    return out;
  }
  void string(char quote) {
    ++i_;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == quote) {
        ++i_;
        return;
      }
      if (is_newline(c)) return;  // a bad string: the line break stays
      ++i_;
      if (c != '\\' || i_ >= s_.size()) continue;
      if (is_newline(s_[i_])) {
        skip_newline();
      } else {
        std::string ignored;
        escape(ignored);
      }
    }
  }
  void number() {
    if (s_[i_] == '+' || s_[i_] == '-') ++i_;
    while (i_ < s_.size() && ascii::is_digit(s_[i_])) ++i_;
    if (i_ + 1 < s_.size() && s_[i_] == '.' && ascii::is_digit(s_[i_ + 1]))
      for (++i_; i_ < s_.size() && ascii::is_digit(s_[i_]);) ++i_;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      std::size_t k = i_ + 1;
      if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
      if (k < s_.size() && ascii::is_digit(s_[k]))
        for (i_ = k; i_ < s_.size() && ascii::is_digit(s_[i_]);) ++i_;
    }
    if (starts_ident(i_)) {
      name();
    } else if (i_ < s_.size() && s_[i_] == '%') {
      ++i_;
    }
  }
  void ident_like(Token& t) {
    t.name = name();
    if (i_ >= s_.size() || s_[i_] != '(') {
      t.kind = Kind::Ident;
      return;
    }
    ++i_;
    t.kind = Kind::Function;
    t.bracket = ')';
    if (t.name != "url") return;
    std::size_t k = i_;
    while (k < s_.size() && is_space(s_[k])) ++k;
    if (k < s_.size() && (s_[k] == '"' || s_[k] == '\'')) return;
    // An unquoted URL runs to its ")", quotes and brackets included.
    t.kind = Kind::Other;
    while (i_ < s_.size() && s_[i_] != ')') {
      if (valid_escape(i_)) {
        ++i_;
        std::string ignored;
        escape(ignored);
      } else {
        ++i_;
      }
    }
    if (i_ < s_.size()) ++i_;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// One component value at the top of a declaration.
struct Component {
  Kind kind = Kind::Other;  // Open for a block, Function for a function
  std::string name;
  char bracket = 0;
};

bool is_css_wide(std::string_view w) {
  for (std::string_view k : {"initial", "inherit", "unset", "revert", "revert-layer"})
    if (w == k) return true;
  return false;
}

// Of `white-space-collapse`: whether it keeps white space; nullopt when it
// is no value of it.
std::optional<bool> collapse_keeps(std::string_view w) {
  if (w == "collapse") return false;
  for (std::string_view k : {"preserve", "preserve-breaks", "preserve-spaces", "break-spaces"})
    if (w == k) return true;
  return std::nullopt;
}

// Whether a declaration's value keeps white space, nullopt when it is not a
// valid value of the property. A function's value cannot be seen here: the
// body may show white space as written, so it counts as keeping it.
std::optional<bool> value_keeps(bool shorthand, const std::vector<Component>& value) {
  std::vector<std::string_view> words;
  for (const Component& c : value) {
    if (c.kind == Kind::Function) return true;
    if (c.kind != Kind::Ident) return std::nullopt;
    words.push_back(c.name);
  }
  if (words.empty()) return std::nullopt;
  if (words.size() == 1) {
    if (is_css_wide(words[0])) return false;
    if (!shorthand) return collapse_keeps(words[0]);
    if (words[0] == "normal") return false;
    if (words[0] == "pre" || words[0] == "pre-wrap" || words[0] == "pre-line") return true;
  }
  if (!shorthand) return std::nullopt;
  // The longhands in any order, each at most once.
  std::optional<bool> keeps;
  bool wrap = false, before = false, after = false, inner = false;
  for (std::string_view w : words) {
    bool* seen = nullptr;
    if (auto k = collapse_keeps(w)) {
      if (keeps) return std::nullopt;
      keeps = k;
      continue;
    }
    if (w == "wrap" || w == "nowrap") seen = &wrap;
    if (w == "discard-before") seen = &before;
    if (w == "discard-after") seen = &after;
    if (w == "discard-inner") seen = &inner;
    if (!seen || *seen) return std::nullopt;
    *seen = true;
  }
  return keeps.value_or(false);
}

// Which declaration counts: an important one over a normal one, else the last.
struct Verdict {
  std::optional<bool> normal, important;
};

// Reads the parts of one declaration, and clears them for the next.
void read_declaration(std::vector<Component>& parts, Verdict& verdict) {
  struct Clear {
    std::vector<Component>& parts;
    ~Clear() { parts.clear(); }
  } clear{parts};
  std::size_t i = 0;
  const auto skip_space = [&] {
    while (i < parts.size() && parts[i].kind == Kind::Space) ++i;
  };
  skip_space();
  if (i >= parts.size() || parts[i].kind != Kind::Ident) return;
  const std::string property = parts[i++].name;
  const bool shorthand = property == "white-space";
  if (!shorthand && property != "white-space-collapse") return;
  skip_space();
  if (i >= parts.size() || parts[i].kind != Kind::Colon) return;
  ++i;
  std::vector<Component> value;
  for (; i < parts.size(); ++i)
    if (parts[i].kind != Kind::Space) value.push_back(parts[i]);
  bool important = false;
  if (value.size() >= 2 && value.back().kind == Kind::Ident && value.back().name == "important" &&
      value[value.size() - 2].kind == Kind::Bang) {
    important = true;
    value.resize(value.size() - 2);
  }
  if (auto keeps = value_keeps(shorthand, value)) (important ? verdict.important : verdict.normal) = keeps;
}

bool read_style(std::string_view css) {
  Tokenizer tokens(css);
  Verdict verdict;
  std::vector<Component> parts;  // of the declaration being read
  std::vector<char> open;        // the closing brackets awaited
  while (auto t = tokens.next()) {
    const bool opens = t->kind == Kind::Open || t->kind == Kind::Function;
    if (!open.empty()) {
      if (opens) open.push_back(t->bracket);
      if (t->kind == Kind::Close && t->bracket == open.back()) {
        open.pop_back();
        // A rule's block ends it, as a semicolon ends a declaration.
        if (open.empty() && t->bracket == '}') read_declaration(parts, verdict);
      }
      continue;
    }
    if (t->kind == Kind::Semicolon) {
      read_declaration(parts, verdict);
      continue;
    }
    if (opens) open.push_back(t->bracket);
    parts.push_back(Component{t->kind, std::move(t->name), t->bracket});
  }
  read_declaration(parts, verdict);
  return verdict.important.value_or(verdict.normal.value_or(false));
}

}  // namespace

// Where a name may or may not be a character reference, a body that either
// reading shows as written is kept.
bool style_preserves_white_space(std::string_view value) {
  bool saw_other = false;
  if (read_style(decode_attribute_value(value, false, saw_other))) return true;
  return saw_other && read_style(decode_attribute_value(value, true, saw_other));
}

}  // namespace velto::template_formatter
