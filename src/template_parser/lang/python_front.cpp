// The Python provider's parses, over the expression sandbox: the reads,
// assignment-expression targets and comments of one expression, and the
// targets and reads of a `c-for` clause.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <unordered_set>

#include "pyast/ast.h"
#include "pyast/debug_dump.h"
#include "pyast/nfkc.h"
#include "pyast/tokenizer.h"
#include "safe_eval/safe_eval.h"
#include "safe_eval/sandbox_names.h"
#include "template_parser/lang/lang.h"
#include "template_parser/parser/context.h"
#include "text/ascii.h"

namespace velto::template_parser::lang {

namespace {

// The sandbox counts lines at "\r" too; template positions break at "\n"
// only, so line and column are counted again here.
Token from_sandbox(const safe_eval::Token& t, LineCursor& lines) {
  Token out;
  out.content = t.content;
  out.start_index = t.start_index;
  out.end_index = t.end_index;
  out.line_col = lines.at(t.start_index);
  return out;
}

constexpr std::size_t kPrefixLength = 10;  // "(None for "

std::uint64_t unshift(std::uint32_t offset) { return offset > kPrefixLength ? offset - kPrefixLength : 0; }

// Loop targets of one clause, left to right through tuples. A target is
// reported in the NFKC form Python binds it under (the tree holds it so), at
// its place in the text; a target the sandbox would refuse to bind is
// refused here with its message, at the name. The clause runs as a
// comprehension, whose targets the sandbox takes unstarred only.
bool collect_loop_targets(const pyast::Expr* target, LineCursor& lines, std::vector<Token>& out,
                          ProviderMessage& refusal) {
  if (target->kind == pyast::ExprKind::Starred) {
    refusal = ProviderMessage{std::string(safe_eval::kUnsupportedTargetRefusal) +
                                  pyast::debug_dump(target, static_cast<std::uint32_t>(kPrefixLength)),
                              TextRange{unshift(target->start), unshift(target->end)}};
    return false;
  }
  if (target->kind == pyast::ExprKind::Name) {
    const auto* name = pyast::as<pyast::Name>(target);
    Token t;
    t.start_index = unshift(name->start);
    t.end_index = unshift(name->end);
    if (safe_eval::is_sandbox_name(name->id)) {
      refusal = ProviderMessage{safe_eval::sandbox_binding_message(name->id), TextRange{t.start_index, t.end_index}};
      return false;
    }
    t.content = std::string(name->id);
    t.line_col = lines.at(static_cast<std::size_t>(t.start_index));
    out.push_back(std::move(t));
    return true;
  }
  if (target->kind == pyast::ExprKind::Tuple) {
    for (const pyast::Expr* element : pyast::as<pyast::Sequence>(target)->elts)
      if (!collect_loop_targets(element, lines, out, refusal)) return false;
    return true;
  }
  refusal.text =
      "Invalid expression type in loop variable: expected variable name, tuple, or starred expression, but found: "
      "Discriminant(" +
      std::to_string(static_cast<unsigned>(target->kind)) + ")";
  return false;
}

// Free reads of one iterable or condition, less the names already bound.
// Outside the first iterable, an assignment expression may not rebind any
// of the clause's targets (`targets`), as in any comprehension; inside an
// iterable (`iterable`) it may not stand at all, as CPython rules.
bool collect_clause_reads(const pyast::Expr* node, std::string_view wrapped, LineCursor& lines,
                          const std::unordered_set<std::string_view>& bound,
                          const std::unordered_set<std::string_view>* targets, bool iterable, std::vector<Token>& out,
                          ProviderMessage& refusal) {
  if (node->start < kPrefixLength || node->end > wrapped.size() || node->start > node->end) {
    refusal = ProviderMessage{"Internal error while mapping for-loop variable ranges."};
    return false;
  }
  auto parsed = python_parse_expression(wrapped.substr(node->start, node->end - node->start));
  if (!parsed.ok()) {
    refusal = ProviderMessage{parsed.error().text};
    return false;
  }
  if (iterable && !parsed.value().assigned_variables.empty()) {
    refusal = ProviderMessage{std::string(safe_eval::kNamedExprInIterableRefusal),
                              TextRange{unshift(node->start), unshift(node->end)}};
    return false;
  }
  if (targets) {
    for (const auto& assigned : parsed.value().assigned_variables) {
      const std::string name = pyast::nfkc(assigned.content.view());
      if (targets->contains(name)) {
        refusal = ProviderMessage{safe_eval::rebind_iteration_variable_message(name)};
        return false;
      }
    }
  }
  for (auto& read : parsed.value().used_variables) {
    // Targets are held in NFKC form; a read may be written otherwise.
    if (bound.contains(read.content.view()) || bound.contains(pyast::nfkc(read.content.view()))) continue;
    Token t;
    t.content = std::move(read.content);
    t.start_index = read.start_index + node->start - kPrefixLength;
    t.end_index = read.end_index + node->start - kPrefixLength;
    t.line_col = lines.at(static_cast<std::size_t>(t.start_index));
    out.push_back(std::move(t));
  }
  return true;
}

using ascii::is_identifier_char;
using ascii::is_identifier_start;

// The byte range of the first name when `text` is nothing but a name or a
// dotted path of ASCII identifiers (`item.title`), with spaces around. Such
// an expression, the most common one, reads just that name; anything else
// goes through the sandbox. So does a long path, whose rewrite nests one
// call per link and may pass CPython's bracket limit.
std::optional<std::pair<std::size_t, std::size_t>> simple_path_root(std::string_view text) {
  constexpr std::size_t kMaxLinks = 64;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  const std::size_t root_begin = i;
  std::size_t root_end = 0;
  for (std::size_t links = 0;; ++links) {
    if (links > kMaxLinks) return std::nullopt;
    const std::size_t begin = i;
    if (i >= n || !is_identifier_start(text[i])) return std::nullopt;
    while (i < n && is_identifier_char(text[i])) ++i;
    if (pyast::is_python_keyword(text.substr(begin, i - begin))) return std::nullopt;
    if (root_end == 0) root_end = i;
    if (i < n && text[i] == '.') {
      ++i;
      continue;
    }
    break;
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return std::nullopt;
  return std::pair{root_begin, root_end};
}

// Token of `text`'s bytes [begin, end) on its first line of ASCII, where the
// column is the byte offset. With `base` (the token text `text` reads) the
// token shares its storage; otherwise it holds a copy.
Token first_line_token(std::string_view text, std::size_t begin, std::size_t end, const TokenText* base) {
  const std::string_view part = text.substr(begin, end - begin);
  // Offsets in an expression of the template, which is below 4 GiB.
  const auto b = static_cast<std::uint32_t>(begin), e = static_cast<std::uint32_t>(end);
  return Token{base ? base->view_of(part) : TokenText(part), b, e, TokenLineCol{1, b + 1}};
}

// Reads of an expression written in a common part of Python: names and
// dotted paths with calls (`a.b(c, key='x')`) and subscripts (`a[i]`,
// `a[1:2]`), numbers, plain string literals, True/False/None, parentheses,
// tuples, lists and dicts of such expressions, unary - + ~ and not, the
// binary, comparison (in, not in, is, is not among them) and boolean
// operators and `x if c else y`, in printable ASCII that may break lines
// and hold comments (the sandbox reads an expression inside parentheses,
// where a line break is a space). Such an expression is valid Python that
// binds nothing; it reads the first name of each path, in text order, which
// is what the sandbox reports for it, with its comments. Anything else
// answers nullopt and goes through the sandbox.
class SimpleExpression {
 public:
  // The reads and comments go straight into `out` as tokens of `text` (see
  // first_line_token for `base`).
  SimpleExpression(std::string_view text, const TokenText* base, ParsedExpression& out)
      : t_(text), base_(base), out_(out) {}

  // Whether the expression has the simple form; `out` holds its reads and
  // comments if so and is left empty otherwise.
  bool read() {
    if (t_.size() > kMaxLength) return false;
    for (char c : t_)
      if ((c < ' ' && c != '\n') || c > '~' || c == '\\') return false;
    if (!full_expression() || (skip(), i_ != t_.size())) {
      out_.used_variables.clear();
      out_.comments.clear();
      return false;
    }
    return true;
  }

 private:
  // Far inside the sandbox parser's limits on recursion and tree height.
  static constexpr std::size_t kMaxLength = 256;
  static constexpr std::size_t kMaxDepth = 16;

  // Spaces, line breaks and comments; a comment is noted the first time it
  // is passed (a step back passes it again).
  void skip() {
    while (i_ < t_.size()) {
      if (t_[i_] == ' ' || t_[i_] == '\n') {
        ++i_;
      } else if (t_[i_] == '#') {
        const std::size_t end = std::min(t_.find('\n', i_), t_.size());
        if (i_ >= comments_end_) {
          Comment c{token(i_, end), token(i_ + 1, end)};
          out_.comments.push_back(std::move(c));
          comments_end_ = end;
        }
        i_ = end;
      } else {
        break;
      }
    }
  }
  bool at(char c) {
    skip();
    return i_ < t_.size() && t_[i_] == c;
  }
  bool eat(char c) {
    if (!at(c)) return false;
    ++i_;
    return true;
  }
  // The identifier at the position (after spaces), without moving.
  std::string_view peek_word() {
    skip();
    std::size_t j = i_;
    if (j >= t_.size() || !is_identifier_start(t_[j])) return {};
    while (j < t_.size() && is_identifier_char(t_[j])) ++j;
    return t_.substr(i_, j - i_);
  }
  bool eat_word(std::string_view word) {
    if (peek_word() != word) return false;
    i_ += word.size();
    return true;
  }
  // A binary, comparison or boolean operator; sets `boolean` for and/or.
  bool binary_operator(bool& boolean) {
    skip();
    boolean = false;
    if (i_ >= t_.size()) return false;
    const char c = t_[i_];
    if (is_identifier_start(c)) {
      const std::string_view word = peek_word();
      if (word == "and" || word == "or") {
        i_ += word.size();
        boolean = true;
        return true;
      }
      if (word == "in") {
        i_ += 2;
        return true;
      }
      if (word == "is") {
        i_ += 2;
        eat_word("not");
        return true;
      }
      if (word == "not") {
        i_ += 3;
        return eat_word("in");
      }
      return false;
    }
    // ** // << >> <= >= == != before the one-byte operators.
    const char d = i_ + 1 < t_.size() ? t_[i_ + 1] : '\0';
    if ((d == c && (c == '*' || c == '/' || c == '<' || c == '>')) ||
        (d == '=' && (c == '<' || c == '>' || c == '=' || c == '!'))) {
      i_ += 2;
      return true;
    }
    switch (c) {
      case '+':
      case '-':
      case '*':
      case '/':
      case '%':
      case '|':
      case '&':
      case '^':
      case '<':
      case '>': ++i_; return true;
      default: return false;
    }
  }
  // chain ["if" chain "else" full_expression]
  bool full_expression() {
    if (++depth_ > kMaxDepth || !expression()) return false;
    const std::size_t before = i_;
    if (eat_word("if")) {
      if (!expression() || !eat_word("else") || !full_expression()) return false;
    } else {
      i_ = before;
    }
    --depth_;
    return true;
  }
  // operand (operator operand)*; `not` may open an operand only at the start
  // or after and, or, not, "(" and ",", where Python allows it.
  bool expression() {
    if (++depth_ > kMaxDepth) return false;
    bool not_allowed = true;
    for (;;) {
      if (!operand(not_allowed)) return false;
      const std::size_t before = i_;
      if (!binary_operator(not_allowed)) {
        i_ = before;
        break;
      }
    }
    --depth_;
    return true;
  }
  bool operand(bool not_allowed) {
    for (;;) {
      skip();
      if (i_ < t_.size() && t_[i_] == 'n' && not_allowed && peek_word() == "not") {
        i_ += 3;
        continue;
      }
      if (i_ < t_.size() && (t_[i_] == '-' || t_[i_] == '+' || t_[i_] == '~')) {
        ++i_;
        not_allowed = false;
        continue;
      }
      return atom();
    }
  }
  // full_expression ("," full_expression)* [","] up to `close`, or nothing.
  bool items(char close) {
    if (eat(close)) return true;
    for (;;) {
      if (!full_expression()) return false;
      if (eat(close)) return true;
      if (!eat(',')) return false;
      if (eat(close)) return true;
    }
  }
  // key ":" value ("," key ":" value)* [","] "}", or "}".
  bool dict_entries() {
    if (eat('}')) return true;
    for (;;) {
      if (!full_expression() || !eat(':') || !full_expression()) return false;
      if (eat('}')) return true;
      if (!eat(',')) return false;
      if (eat('}')) return true;
    }
  }
  bool atom() {
    skip();
    if (i_ >= t_.size()) return false;
    const char c = t_[i_];
    if (c == '(') {
      ++i_;
      return items(')') && trailers();
    }
    if (c == '[') {
      ++i_;
      return items(']') && trailers();
    }
    if (c == '{') {
      ++i_;
      return dict_entries() && trailers();
    }
    if (c == '\'' || c == '"') {
      // A line break inside a one-line string ends it unclosed.
      const std::size_t close = t_.find_first_of(c == '\'' ? "'\n" : "\"\n", i_ + 1);
      if (close == std::string_view::npos || t_[close] != c) return false;
      i_ = close + 1;
      return trailers();
    }
    if (c >= '0' && c <= '9') return number();
    const std::string_view word = peek_word();
    if (word.empty()) return false;
    if (word == "True" || word == "False" || word == "None") {
      i_ += word.size();
      return true;
    }
    if (pyast::is_python_keyword(word)) return false;
    out_.used_variables.push_back(token(i_, i_ + word.size()));
    i_ += word.size();
    return trailers();
  }
  // 0, 12, 3.25 or 0xE0: no leading zeros, exponents, underscores or suffixes.
  bool number() {
    const std::size_t begin = i_;
    if (t_[i_] == '0' && i_ + 1 < t_.size() && (t_[i_ + 1] == 'x' || t_[i_ + 1] == 'X')) {
      i_ += 2;
      const std::size_t digits = i_;
      while (i_ < t_.size() && std::isxdigit(static_cast<unsigned char>(t_[i_]))) ++i_;
      if (i_ == digits) return false;
      return i_ == t_.size() || (!is_identifier_char(t_[i_]) && t_[i_] != '.');
    }
    while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
    if (t_[begin] == '0' && i_ - begin > 1) return false;
    if (i_ < t_.size() && t_[i_] == '.') {
      const std::size_t fraction = ++i_;
      while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
      if (i_ == fraction) return false;
    }
    return i_ == t_.size() || (!is_identifier_char(t_[i_]) && t_[i_] != '.');
  }
  // Call arguments after "(": positional ones, then keyword ones with
  // names that do not repeat.
  bool arguments() {
    if (eat(')')) return true;
    std::vector<std::string_view> keywords;
    for (;;) {
      const std::size_t before = i_;
      const std::string_view word = peek_word();
      if (!word.empty()) i_ += word.size();
      if (!word.empty() && at('=') && t_.substr(i_, 2) != "==") {
        if (pyast::is_python_keyword(word) || word == "True" || word == "False" || word == "None" ||
            std::find(keywords.begin(), keywords.end(), word) != keywords.end())
          return false;
        keywords.push_back(word);
        ++i_;
      } else {
        i_ = before;
        if (!keywords.empty()) return false;
      }
      if (!full_expression()) return false;
      if (eat(')')) return true;
      if (!eat(',')) return false;
      if (eat(')')) return true;
    }
  }
  // One subscript item: an expression, or a slice [a]:[b][:[c]].
  bool subscript_item() {
    if (!at(':') && !full_expression()) return false;
    if (!eat(':')) return true;
    for (int part = 0; part < 2; ++part) {
      if (!at(':') && !at(',') && !at(']') && !full_expression()) return false;
      if (part == 0 && !eat(':')) return true;
    }
    return true;
  }
  // .name, call and subscript trailers of a path.
  bool trailers() {
    for (;;) {
      const std::size_t before = i_;
      skip();
      const char c = i_ < t_.size() ? t_[i_] : '\0';
      if (c == '.') {
        ++i_;
        const std::string_view word = peek_word();
        if (word.empty() || pyast::is_python_keyword(word)) return false;
        i_ += word.size();
        continue;
      }
      if (c == '(') {
        ++i_;
        if (!arguments()) return false;
        continue;
      }
      if (c == '[') {
        ++i_;
        for (;;) {
          if (!subscript_item()) return false;
          if (eat(']')) break;
          if (!eat(',')) return false;
          if (eat(']')) break;
        }
        continue;
      }
      i_ = before;
      return true;
    }
  }
  // The token of bytes [begin, end), its line and column counted on from the
  // last token's (reads come in text order). Kept local rather than a text/
  // line index: the text is ASCII, so a column is a byte count, and one pass
  // over a short expression costs less than building an index for it.
  Token token(std::size_t begin, std::size_t end) {
    for (; counted_ < begin; ++counted_)
      if (t_[counted_] == '\n') {
        ++line_;
        line_start_ = counted_ + 1;
      }
    Token out = first_line_token(t_, begin, end, base_);
    out.line_col = LineCol{line_, begin - line_start_ + 1};
    return out;
  }

  std::string_view t_;
  const TokenText* base_;
  ParsedExpression& out_;
  std::size_t comments_end_ = 0;
  std::size_t i_ = 0;
  std::size_t depth_ = 0;
  std::size_t counted_ = 0;
  std::uint64_t line_ = 1;
  std::size_t line_start_ = 0;
};

// The reads of `part`, bytes [begin, end) of `each`, when it is a simple
// expression (see SimpleExpression) on the clause's one line, as tokens of
// `each`; those named like a target in `bound` (when given) are left out.
bool simple_clause_part(std::string_view each, std::size_t begin, std::size_t end, const TokenText* base,
                        const std::vector<Token>* bound, std::vector<Token>& out) {
  ParsedExpression part;
  if (!SimpleExpression(each.substr(begin, end - begin), base, part).read()) return false;
  for (Token& read : part.used_variables) {
    if (bound && std::any_of(bound->begin(), bound->end(), [&](const Token& t) { return t.content == read.content; }))
      continue;
    read.start_index += begin;
    read.end_index += begin;
    read.line_col.column += begin;
    out.push_back(std::move(read));
  }
  return true;
}

// `iterable [if condition ...]` from `i` on: the reads of the iterable,
// then those of each condition that the targets leave free, the clause
// split where an `if` stands outside brackets and strings. False for
// anything else.
bool simple_clause_rest(std::string_view each, std::size_t i, const TokenText* base, LoopVariables& out) {
  // One line of printable ASCII without comments: a column is a byte count.
  for (char c : each)
    if (c < ' ' || c > '~' || c == '\\' || c == '#') return false;
  const std::size_t n = each.size();
  const std::size_t i_rest = i;
  std::size_t part_begin = i;
  std::size_t depth = 0;
  while (i < n) {
    const char c = each[i];
    if (c == '\'' || c == '"') {
      const std::size_t close = each.find(c, i + 1);
      if (close == std::string_view::npos) return false;
      i = close + 1;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
      ++i;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth == 0) return false;
      --depth;
      ++i;
    } else if (is_identifier_char(c)) {
      const std::size_t word = i;
      while (i < n && is_identifier_char(each[i])) ++i;
      if (depth == 0 && each.substr(word, i - word) == "if") {
        if (!simple_clause_part(each, part_begin, word, base, part_begin == i_rest ? nullptr : &out.variables,
                                out.used_variables))
          return false;
        part_begin = i;
      }
    } else {
      ++i;
    }
  }
  return depth == 0 && simple_clause_part(each, part_begin, n, base, part_begin == i_rest ? nullptr : &out.variables,
                                          out.used_variables);
}

// The most common clauses: `name in path` with a dotted path of ASCII
// identifiers, and `name, name in iterable if condition ...` with simple
// expressions on one line: the targets and the reads, read without parsing
// the generator the clause stands for. Anything else answers nullopt.
std::optional<LoopVariables> simple_loop_clause(std::string_view each, const TokenText* base) {
  const std::size_t n = each.size();
  LoopVariables out;
  std::size_t i = 0;
  for (;;) {
    while (i < n && each[i] == ' ') ++i;
    const std::size_t target_begin = i;
    if (i >= n || !is_identifier_start(each[i])) return std::nullopt;
    while (i < n && is_identifier_char(each[i])) ++i;
    const std::string_view target = each.substr(target_begin, i - target_begin);
    // A keyword, or a name the sandbox refuses to bind, is the sandbox parse's to answer.
    if (pyast::is_python_keyword(target) || safe_eval::is_sandbox_name(target)) return std::nullopt;
    out.variables.push_back(first_line_token(each, target_begin, i, base));
    const std::size_t target_end = i;
    while (i < n && each[i] == ' ') ++i;
    if (i < n && each[i] == ',') {
      ++i;
      continue;
    }
    if (i == target_end || each.substr(i, 3) != "in ") return std::nullopt;
    break;
  }
  i += 2;
  if (out.variables.size() == 1) {
    if (auto root = simple_path_root(each.substr(i))) {
      out.used_variables.push_back(first_line_token(each, i + root->first, i + root->second, base));
      return out;
    }
  }
  if (!simple_clause_rest(each, i, base, out)) return std::nullopt;
  return out;
}

ProviderResult<ParsedExpression> sandbox_parse_expression(std::string_view text) {
  ParsedExpression out;
  safe_eval::TransformResult result = safe_eval::transform_expression(text);
  if (!result.ok) return ProviderMessage{std::move(result.error)};
  LineCursor lines(text);
  for (const auto& t : result.output.used_variables) out.used_variables.push_back(from_sandbox(t, lines));
  for (const auto& t : result.output.assigned_variables) out.assigned_variables.push_back(from_sandbox(t, lines));
  for (const auto& c : result.output.comments)
    out.comments.push_back(Comment{from_sandbox(c.token, lines), from_sandbox(c.value, lines)});
  return out;
}

ProviderResult<ParsedExpression> parse_expression_over(std::string_view text, const TokenText* base) {
  ParsedExpression out;
  if (SimpleExpression(text, base, out).read()) return out;
  return sandbox_parse_expression(text);
}

ProviderResult<LoopVariables> sandbox_extract_loop_variables(std::string_view each) {
  std::string wrapped = "(None for ";
  wrapped += each;
  wrapped += "\n)";
  // The runtime evaluates the clause inside a comprehension's brackets,
  // which CPython counts: the wrapper's "(" stands for them.
  safe_eval::WrappedParseResult parsed = safe_eval::parse_wrapped_expression(wrapped, each, kPrefixLength, 0);
  if (!parsed.ok) return ProviderMessage{std::move(parsed.error)};
  const pyast::Expr* body = parsed.parsed.body;
  if (body == nullptr || body->kind != pyast::ExprKind::GeneratorExp)
    return ProviderMessage{
        "Tag '<c-for>' 'each' attribute must be a comprehension expression (e.g., 'target in iterable' or 'x in "
        "range(3) for y in range(2) if x > y')."};
  const auto* generator = pyast::as<pyast::Comp>(body);
  if (generator->generators.empty())
    return ProviderMessage{"Tag '<c-for>' 'each' attribute must contain at least one 'for ... in ...' clause."};
  // The clause runs as a comprehension: what the sandbox refuses in one, it
  // refuses here.
  for (const pyast::Comprehension* clause : generator->generators)
    if (clause->is_async) return ProviderMessage{std::string(safe_eval::kAsyncComprehensionRefusal)};
  LoopVariables out;
  LineCursor lines(each);
  std::vector<std::vector<Token>> per_clause;
  ProviderMessage refusal;
  for (const pyast::Comprehension* clause : generator->generators) {
    std::vector<Token> targets;
    if (!collect_loop_targets(clause->target, lines, targets, refusal)) return refusal;
    if (targets.empty())
      return ProviderMessage{
          "Tag '<c-for>' 'each' attribute: each 'for ... in ...' clause must have at least one loop variable."};
    out.variables.insert(out.variables.end(), targets.begin(), targets.end());
    per_clause.push_back(std::move(targets));
  }
  if (out.variables.empty())
    return ProviderMessage{"Tag '<c-for>' 'each' attribute must have at least one loop variable."};
  std::unordered_set<std::string_view> bound;  // views of per_clause's tokens
  std::unordered_set<std::string_view> targets;
  for (const auto& t : out.variables) targets.insert(t.content.view());
  for (std::size_t i = 0; i < generator->generators.size; ++i) {
    const pyast::Comprehension* clause = generator->generators[i];
    if (!collect_clause_reads(clause->iter, wrapped, lines, bound, i == 0 ? nullptr : &targets, true,
                              out.used_variables, refusal))
      return refusal;
    for (const auto& t : per_clause[i]) bound.insert(t.content.view());
    for (const pyast::Expr* condition : clause->ifs)
      if (!collect_clause_reads(condition, wrapped, lines, bound, &targets, false, out.used_variables, refusal))
        return refusal;
  }
  if (auto deep = safe_eval::rewrite_nesting_refusal(parsed.parsed, kPrefixLength)) return ProviderMessage{*deep};
  return out;
}

ProviderResult<LoopVariables> extract_loop_variables_over(std::string_view each, const TokenText* base) {
  if (auto simple = simple_loop_clause(each, base)) return std::move(*simple);
  return sandbox_extract_loop_variables(each);
}

}  // namespace

ProviderResult<ParsedExpression> python_sandbox_expression_in(const TokenText& text) {
  return sandbox_parse_expression(text.view());
}

ProviderResult<LoopVariables> python_sandbox_loop_clause_in(const TokenText& each) {
  return sandbox_extract_loop_variables(each.view());
}

ProviderResult<ParsedExpression> python_parse_expression(std::string_view text) {
  return parse_expression_over(text, nullptr);
}

ProviderResult<ParsedExpression> python_parse_expression_in(const TokenText& text) {
  return parse_expression_over(text.view(), &text);
}

ProviderResult<LoopVariables> python_extract_loop_variables(std::string_view each) {
  return extract_loop_variables_over(each, nullptr);
}

ProviderResult<LoopVariables> python_extract_loop_variables_in(const TokenText& each) {
  return extract_loop_variables_over(each.view(), &each);
}

std::optional<ParsedExpression> python_simple_expression_in(const TokenText& text) {
  ParsedExpression out;
  if (SimpleExpression(text.view(), &text, out).read()) return out;
  return std::nullopt;
}

std::optional<LoopVariables> python_simple_loop_clause_in(const TokenText& each) {
  return simple_loop_clause(each.view(), &each);
}

}  // namespace velto::template_parser::lang
