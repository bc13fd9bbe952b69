// The Python provider's analysis of one expression and of one `c-for`
// clause: a token-level reader of Python that finds the free names read, the
// assignment-expression targets, the comments and the loop targets.
#include <cctype>
#include <string>
#include <unordered_set>

#include <unicode/uchar.h>

#include "template_parser/lang/lang.h"
#include "template_parser/utf8.h"

namespace velto::template_parser::lang {

namespace {

enum class TokKind { Name, Number, String, Op, Comment };

struct Tok {
  TokKind kind;
  std::size_t start;
  std::size_t end;
};

const std::unordered_set<std::string_view>& keywords() {
  static const std::unordered_set<std::string_view> kw = {
      "False", "None",   "True",    "and",      "as",   "assert", "async",  "await", "break",
      "class", "continue", "def",   "del",      "elif", "else",   "except", "finally", "for",
      "from",  "global", "if",      "import",   "in",   "is",     "lambda", "nonlocal", "not",
      "or",    "pass",   "raise",   "return",   "try",  "while",  "with",   "yield"};
  return kw;
}

bool is_id_start(char32_t c) { return c == '_' || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_START); }
bool is_id_continue(char32_t c) {
  return c == '_' || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_CONTINUE);
}

struct Lexed {
  std::vector<Tok> toks;
  std::string error;
};

bool is_prefix_char(char c) {
  switch (c) {
    case 'r': case 'R': case 'b': case 'B': case 'u': case 'U': case 'f': case 'F': case 't': case 'T':
      return true;
    default:
      return false;
  }
}

Lexed lex(std::string_view s) {
  Lexed out;
  std::size_t i = 0;
  int depth = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      ++i;
      continue;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\n' || s[i + 1] == '\r')) {
      i += 2;
      continue;
    }
    std::size_t start = i;
    if (c == '#') {
      std::size_t e = s.find_first_of("\r\n", i);
      i = e == std::string_view::npos ? s.size() : e;
      out.toks.push_back({TokKind::Comment, start, i});
      continue;
    }
    // String literal, with up to two prefix letters.
    std::size_t q = i;
    while (q < s.size() && q - i < 2 && is_prefix_char(s[q])) ++q;
    if (q < s.size() && (s[q] == '"' || s[q] == '\'') && (q == i || true)) {
      bool prefix_ok = q == i || (q > i);
      if (prefix_ok) {
        char quote = s[q];
        bool triple = s.compare(q, 3, std::string(3, quote)) == 0;
        std::size_t j = q + (triple ? 3 : 1);
        bool closed = false;
        while (j < s.size()) {
          if (s[j] == '\\') {
            j += 2;
            continue;
          }
          if (triple ? s.compare(j, 3, std::string(3, quote)) == 0 : s[j] == quote) {
            j += triple ? 3 : 1;
            closed = true;
            break;
          }
          if (!triple && s[j] == '\n') break;
          ++j;
        }
        if (!closed) {
          out.error = "SyntaxError: unterminated string literal";
          return out;
        }
        i = std::min(j, s.size());
        out.toks.push_back({TokKind::String, start, i});
        continue;
      }
    }
    std::size_t k = i;
    char32_t ch = utf8::decode(s, k);
    if (is_id_start(ch)) {
      i = k;
      while (i < s.size()) {
        std::size_t n = i;
        if (!is_id_continue(utf8::decode(s, n))) break;
        i = n;
      }
      out.toks.push_back({TokKind::Name, start, i});
      continue;
    }
    if (c >= '0' && c <= '9') {
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '.')) ++i;
      out.toks.push_back({TokKind::Number, start, i});
      continue;
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') {
      if (--depth < 0) {
        out.error = "SyntaxError: unmatched '" + std::string(1, c) + "'";
        return out;
      }
    }
    static constexpr std::string_view kTwo[] = {":=", "==", "!=", "<=", ">=", "**", "//", "->", "<<", ">>"};
    std::size_t len = 1;
    for (auto op : kTwo)
      if (s.compare(i, 2, op) == 0) len = 2;
    if (static_cast<unsigned char>(c) >= 0x80) {
      out.error = "SyntaxError: invalid character in expression";
      return out;
    }
    i += len;
    out.toks.push_back({TokKind::Op, start, i});
  }
  if (depth != 0) out.error = "SyntaxError: '(' was never closed";
  return out;
}

Token make_token(std::string_view s, std::size_t start, std::size_t end) {
  Token t;
  t.content = std::string(s.substr(start, end - start));
  t.start_index = start;
  t.end_index = end;
  t.line_col = line_col_at(s, start);
  return t;
}

bool op_is(std::string_view s, const Tok& t, std::string_view op) {
  return t.kind == TokKind::Op && s.substr(t.start, t.end - t.start) == op;
}
std::string_view text_of(std::string_view s, const Tok& t) { return s.substr(t.start, t.end - t.start); }

// Reads and walrus targets of the tokens [from, to), names bound by
// comprehensions and lambdas inside them left out.
void collect_names(std::string_view s, const std::vector<Tok>& toks, std::size_t from, std::size_t to,
                   ParsedExpression& out) {
  std::unordered_set<std::string> bound;
  // Names bound inside the range: comprehension targets and lambda parameters.
  for (std::size_t i = from; i < to; ++i) {
    const Tok& t = toks[i];
    if (t.kind != TokKind::Name) continue;
    auto word = text_of(s, t);
    if (word == "for") {
      for (std::size_t j = i + 1; j < to && text_of(s, toks[j]) != "in"; ++j)
        if (toks[j].kind == TokKind::Name) bound.insert(std::string(text_of(s, toks[j])));
    } else if (word == "lambda") {
      for (std::size_t j = i + 1; j < to && !op_is(s, toks[j], ":"); ++j)
        if (toks[j].kind == TokKind::Name) bound.insert(std::string(text_of(s, toks[j])));
    }
  }
  int paren = 0;
  for (std::size_t i = from; i < to; ++i) {
    const Tok& t = toks[i];
    if (t.kind == TokKind::Comment) {
      Comment c;
      c.token = make_token(s, t.start, t.end);
      c.value = make_token(s, t.start + 1, t.end);
      out.comments.push_back(std::move(c));
      continue;
    }
    if (t.kind == TokKind::Op) {
      auto op = text_of(s, t);
      if (op == "(") ++paren;
      if (op == ")") --paren;
      continue;
    }
    if (t.kind != TokKind::Name) continue;
    auto word = text_of(s, t);
    if (keywords().count(word)) continue;
    std::size_t prev = i;
    while (prev > from && toks[prev - 1].kind == TokKind::Comment) --prev;
    if (prev > from && op_is(s, toks[prev - 1], ".")) continue;
    std::size_t next = i + 1;
    while (next < to && toks[next].kind == TokKind::Comment) ++next;
    if (next < to && op_is(s, toks[next], ":=")) {
      out.assigned_variables.push_back(make_token(s, t.start, t.end));
      continue;
    }
    if (paren > 0 && next < to && op_is(s, toks[next], "=")) continue;  // keyword argument
    if (bound.count(std::string(word))) continue;
    out.used_variables.push_back(make_token(s, t.start, t.end));
  }
}

}  // namespace

ProviderResult<ParsedExpression> python_parse_expression(std::string_view text) {
  Lexed lexed = lex(text);
  if (!lexed.error.empty()) return ProviderMessage{lexed.error};
  bool any_code = false;
  for (const auto& t : lexed.toks) any_code |= t.kind != TokKind::Comment;
  if (!any_code) return ProviderMessage{"SyntaxError: expected an expression"};
  const Tok& first = lexed.toks.front();
  if (first.kind == TokKind::Name) {
    auto w = text_of(text, first);
    if (keywords().count(w) && w != "None" && w != "True" && w != "False" && w != "not" && w != "lambda" &&
        w != "await" && w != "yield")
      return ProviderMessage{"SyntaxError: invalid syntax"};
  }
  for (const auto& t : lexed.toks)
    if (op_is(text, t, "=") || op_is(text, t, ";")) {
      // A lone "=" outside a call is an assignment statement.
      int paren = 0;
      for (const auto& u : lexed.toks) {
        if (&u == &t) break;
        if (op_is(text, u, "(")) ++paren;
        if (op_is(text, u, ")")) --paren;
      }
      if (paren == 0) return ProviderMessage{"SyntaxError: invalid syntax"};
    }
  ParsedExpression out;
  collect_names(text, lexed.toks, 0, lexed.toks.size(), out);
  return out;
}

ProviderResult<LoopVariables> python_extract_loop_variables(std::string_view each) {
  Lexed lexed = lex(each);
  if (!lexed.error.empty()) return ProviderMessage{lexed.error};
  const auto& toks = lexed.toks;
  // Top-level keyword positions split the clause into targets, iterables and
  // conditions.
  struct Segment {
    enum { Targets, Iterable, Condition } kind;
    std::size_t from, to;
  };
  std::vector<Segment> segments;
  int depth = 0;
  std::size_t seg_start = 0;
  auto kind_now = Segment::Targets;
  for (std::size_t i = 0; i < toks.size(); ++i) {
    auto w = text_of(each, toks[i]);
    if (toks[i].kind == TokKind::Op) {
      if (w == "(" || w == "[" || w == "{") ++depth;
      if (w == ")" || w == "]" || w == "}") --depth;
      continue;
    }
    if (depth != 0 || toks[i].kind != TokKind::Name) continue;
    if (w == "in" && kind_now == Segment::Targets) {
      segments.push_back({kind_now, seg_start, i});
      kind_now = Segment::Iterable;
      seg_start = i + 1;
    } else if ((w == "for" || w == "if") && kind_now != Segment::Targets) {
      segments.push_back({kind_now, seg_start, i});
      kind_now = w == "for" ? Segment::Targets : Segment::Condition;
      seg_start = i + 1;
    }
  }
  segments.push_back({kind_now, seg_start, toks.size()});
  if (segments.size() < 2 || segments.front().kind != Segment::Targets)
    return ProviderMessage{"Tag '<c-for>' 'each' attribute must contain at least one 'for ... in ...' clause."};
  LoopVariables out;
  std::unordered_set<std::string> bound;
  std::size_t pending = 0;
  for (const auto& seg : segments) {
    if (seg.from >= seg.to) return ProviderMessage{"SyntaxError: invalid syntax"};
    if (seg.kind == Segment::Targets) {
      std::size_t before = out.variables.size();
      for (std::size_t i = seg.from; i < seg.to; ++i) {
        const Tok& t = toks[i];
        auto w = text_of(each, t);
        if (t.kind == TokKind::Name && !keywords().count(w)) {
          out.variables.push_back(make_token(each, t.start, t.end));
        } else if (!(t.kind == TokKind::Op && (w == "(" || w == ")" || w == "," || w == "*"))) {
          return ProviderMessage{
              "Invalid expression type in loop variable: expected variable name, tuple, or starred expression, "
              "but found: Discriminant(" + std::string(w == "[" ? "19" : "0") + ")"};
        }
      }
      if (out.variables.size() == before)
        return ProviderMessage{
            "Tag '<c-for>' 'each' attribute: each 'for ... in ...' clause must have at least one loop variable."};
      pending = before;
      continue;
    }
    ParsedExpression reads;
    collect_names(each, toks, seg.from, seg.to, reads);
    for (auto& r : reads.used_variables)
      if (!bound.count(r.content)) out.used_variables.push_back(std::move(r));
    // An iterable sees only earlier clauses' targets; its conditions see its own.
    for (std::size_t i = pending; i < out.variables.size(); ++i) bound.insert(out.variables[i].content);
    pending = out.variables.size();
  }
  return out;
}

}  // namespace velto::template_parser::lang
