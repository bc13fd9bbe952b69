#include "template_formatter/python/python_expression.h"

#include <algorithm>

#include "platform/object_pool.h"
#include "pyast/compare.h"
#include "pyast/fragment.h"
#include "pyast/parser.h"
#include "pyast/token_display.h"
#include "pyast/tokenizer.h"
#include "pyformat/format.h"
#include "template_formatter/layout_settings.h"
#include "template_formatter/source_text.h"
#include "text/ascii.h"
#include "text/white_space.h"

namespace velto::template_formatter {

namespace {

PythonFormatResult refuse(std::string message) {
  PythonFormatResult r;
  r.refusal = std::move(message);
  return r;
}

bool is_blank(std::string_view line) { return white_space::trim(line).empty(); }

// Splits at LF; an empty text is one empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) break;
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

bool line_break_between(std::string_view source, std::uint32_t from, std::uint32_t to) {
  return from < to && contains_line_break(source.substr(from, to - from));
}

std::string_view ltrim_space_tab(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string_view rtrim_space_tab(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_fmt_command(std::string_view s, std::string_view prefix, std::string_view command) {
  if (s.substr(0, prefix.size()) != prefix) return false;
  return rtrim_space_tab(ltrim_space_tab(s.substr(prefix.size()))) == command;
}

void shift_positions(pyast::Expr* root, std::uint32_t by) {
  std::vector<pyast::Expr*> work{root};
  while (!work.empty()) {
    pyast::Expr* e = work.back();
    work.pop_back();
    e->start += by;
    e->end += by;
    if (e->kind == pyast::ExprKind::Call) {
      for (pyast::Keyword* k : pyast::as<pyast::Call>(e)->keywords) {
        k->start += by;
        k->end += by;
      }
    } else if (e->kind == pyast::ExprKind::Lambda) {
      pyast::Arguments* a = pyast::as<pyast::Lambda>(e)->args;
      auto shift = [by](pyast::Arg* arg) {
        if (arg) {
          arg->start += by;
          arg->end += by;
        }
      };
      for (pyast::Arg* arg : a->posonly) shift(arg);
      for (pyast::Arg* arg : a->args) shift(arg);
      for (pyast::Arg* arg : a->kwonly) shift(arg);
      shift(a->vararg);
      shift(a->kwarg);
    }
    pyast::for_each_child(e, [&](pyast::Expr*& c) { work.push_back(c); });
  }
}

// NL tokens for the line breaks of text[from, to), as brackets give them.
void push_line_breaks(std::string_view text, std::size_t from, std::size_t to, std::uint32_t base,
                      std::vector<pyast::Token>& out) {
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    std::size_t len = text[i] == '\r' && i + 1 < to && text[i + 1] == '\n' ? 2 : 1;
    out.push_back(pyast::Token{pyast::TokenKind::NL, pyast::Op::None, static_cast<std::uint32_t>(base + i),
                               static_cast<std::uint32_t>(base + i + len)});
    i += len - 1;
  }
}

// False when no string literal of the text can hold a line break: none is
// triple-quoted, none continues with a backslash at a line end, and none
// is an f-string or t-string (whose fields may span lines). True may be a
// false alarm; the caller then tokenizes.
bool may_span_lines(std::string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '\\') {
      if (i + 1 < t.size() && (t[i + 1] == '\n' || t[i + 1] == '\r')) return true;
      continue;
    }
    if (c != '\'' && c != '"') continue;
    if (i + 2 < t.size() && t[i + 1] == c && t[i + 2] == c) return true;
    // A prefix of one or two letters with an f or a t in it.
    for (std::size_t k = 1; k <= 2 && k <= i; ++k) {
      const char p = ascii::to_lower(t[i - k]);
      if (p == 'f' || p == 't') return true;
      if (p != 'r' && p != 'b' && p != 'u') break;
    }
  }
  return false;
}

}  // namespace

bool wrapper_from_fragment(pyast::ParsedSource& fragment, std::string_view text, std::string_view wrapper,
                           std::size_t newline_size, pyast::ParsedSource& out) {
  using pyast::Op;
  using pyast::Token;
  using pyast::TokenKind;
  const auto at = [](std::size_t v) { return static_cast<std::uint32_t>(v); };
  const std::uint32_t base = at(3 + newline_size);  // "x((" and a line break
  const std::uint32_t close = at(base + text.size() + newline_size);
  if (wrapper.size() != close + 2 + newline_size || !fragment.body) return false;
  // A CR of one side and an LF of the other would join into one line break.
  const std::string_view newline = wrapper.substr(3, newline_size);
  if (!text.empty() &&
      ((newline.back() == '\r' && text.front() == '\n') || (text.back() == '\r' && newline.front() == '\n'))) {
    return false;
  }
  const pyast::FragmentBounds bounds = pyast::fragment_bounds(text);

  out.source = wrapper;
  out.body = nullptr;
  out.statements.clear();
  std::vector<Token>& toks = out.tokens;
  toks.clear();
  toks.reserve(fragment.tokens.size() + 8);
  toks.push_back(Token{TokenKind::Name, Op::None, 0, 1});
  toks.push_back(Token{TokenKind::Op, Op::LPar, 1, 2});
  toks.push_back(Token{TokenKind::Op, Op::LPar, 2, 3});
  toks.push_back(Token{TokenKind::NL, Op::None, 3, base});
  push_line_breaks(text, 0, bounds.lead, base, toks);
  for (const Token& t : fragment.tokens) {
    switch (t.kind) {
      case TokenKind::Indent:
      case TokenKind::Dedent: return false;
      case TokenKind::EndMarker: continue;
      case TokenKind::NL:
      case TokenKind::Newline:
        // The blanked stretches get the line breaks of the text itself; an
        // empty end of line is the end of the text. Inside the wrapper's
        // parentheses every line break is a non-logical one.
        if (t.start < bounds.lead || t.start >= bounds.tail || t.start == t.end) continue;
        toks.push_back(Token{TokenKind::NL, Op::None, t.start + base, t.end + base});
        continue;
      default: toks.push_back(Token{t.kind, t.op, t.start + base, t.end + base});
    }
  }
  push_line_breaks(text, bounds.tail, text.size(), base, toks);
  toks.push_back(Token{TokenKind::NL, Op::None, at(base + text.size()), close});
  toks.push_back(Token{TokenKind::Op, Op::RPar, close, close + 1});
  toks.push_back(Token{TokenKind::Op, Op::RPar, close + 1, close + 2});
  toks.push_back(Token{TokenKind::Newline, Op::None, close + 2, at(wrapper.size())});
  toks.push_back(Token{TokenKind::EndMarker, Op::None, at(wrapper.size()), at(wrapper.size())});

  pyast::Expr* body = fragment.body;
  shift_positions(body, base);
  // A bare tuple becomes the one the wrapper's inner parentheses enclose.
  if (body->kind == pyast::ExprKind::Tuple && !pyast::as<pyast::Sequence>(body)->parenthesized) {
    auto* tuple = pyast::as<pyast::Sequence>(body);
    tuple->parenthesized = true;
    tuple->start = 2;
    tuple->end = close + 1;
  }
  pyast::Arena& arena = *fragment.arena;
  auto* name = arena.make<pyast::Name>();
  name->kind = pyast::ExprKind::Name;
  name->start = 0;
  name->end = 1;
  name->height = 1;
  name->id = wrapper.substr(0, 1);
  auto* call = arena.make<pyast::Call>();
  call->kind = pyast::ExprKind::Call;
  call->start = 0;
  call->end = close + 2;
  call->height = body->height + 1;
  call->func = name;
  call->args.data = arena.array<pyast::Expr*>(1);
  call->args.data[0] = body;
  call->args.size = 1;
  out.statements.push_back(call);
  return true;
}

std::string_view python_expression_provider_identity() { return pyformat::kFormatterIdentity; }

std::string_view normalize_newlines(std::string_view text, std::string& buffer) {
  if (text.find('\r') == std::string_view::npos) return text;
  buffer.clear();
  buffer.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      buffer += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      buffer += text[i];
    }
  }
  return buffer;
}

std::vector<bool> lines_inside_strings(std::string_view text) {
  std::string buffer;
  std::string_view t = normalize_newlines(text, buffer);
  std::vector<bool> inside;
  std::size_t line_count = 1;
  for (char c : t) line_count += c == '\n';
  inside.assign(line_count, false);
  if (line_count == 1 || !may_span_lines(t)) return inside;
  pyast::TokenizeResult tr = pyast::tokenize(t);
  if (!tr.ok) {
    // Text cut out of a larger expression may not tokenize alone; retry
    // it inside brackets, which make any line layout valid.
    std::string wrapped = "(\n";
    wrapped.append(t);
    wrapped.append("\n)");
    tr = pyast::tokenize(wrapped);
    if (!tr.ok) return inside;
    for (pyast::Token& tok : tr.tokens) {
      tok.start = tok.start >= 2 ? tok.start - 2 : 0;
      tok.end = tok.end >= 2 ? tok.end - 2 : 0;
    }
  }
  // Line starts, then mark those strictly inside a string-like token.
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n') starts.push_back(i + 1);
  }
  // A line begins inside a string when its start lies strictly within a
  // string token or within an outermost f-string (or t-string).
  // Ranges come in source order, so one cursor over the line starts serves.
  std::size_t line = 1;
  auto mark = [&](std::uint32_t from, std::uint32_t to) {
    while (line < starts.size() && starts[line] <= from) ++line;
    for (; line < starts.size() && starts[line] < to; ++line) inside[line] = true;
  };
  std::size_t depth = 0;
  std::uint32_t outer_start = 0;
  for (const pyast::Token& tok : tr.tokens) {
    switch (tok.kind) {
      case pyast::TokenKind::String:
        if (depth == 0) mark(tok.start, tok.end);
        break;
      case pyast::TokenKind::FStringStart:
      case pyast::TokenKind::TStringStart:
        if (depth++ == 0) outer_start = tok.start;
        break;
      case pyast::TokenKind::FStringEnd:
      case pyast::TokenKind::TStringEnd:
        if (depth > 0 && --depth == 0) mark(outer_start, tok.end);
        break;
      default: break;
    }
  }
  return inside;
}

namespace {

// dedent_block of a text with line feeds only, none at either end, and at
// least two lines.
std::string dedent_lines(std::string_view t) {
  std::vector<std::string_view> lines = split_lines(t);
  std::vector<bool> inside = lines_inside_strings(t);
  std::size_t common = std::string_view::npos;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (inside[i] || is_blank(lines[i])) continue;
    std::size_t n = 0;
    while (n < lines[i].size() && (lines[i][n] == ' ' || lines[i][n] == '\t')) ++n;
    common = std::min(common, n);
  }
  if (common == std::string_view::npos) common = 0;
  std::string out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    std::string_view line = lines[i];
    if (!inside[i] && line.size() >= common) line.remove_prefix(common);
    out.append(line);
  }
  return out;
}

// dedent_block as a view: of `text` itself when nothing but its ends
// change, else of `storage`.
std::string_view dedent_view(std::string_view text, std::string& storage) {
  std::string_view t = normalize_newlines(text, storage);
  while (!t.empty() && t.front() == '\n') t.remove_prefix(1);
  while (!t.empty() && t.back() == '\n') t.remove_suffix(1);
  if (t.find('\n') == std::string_view::npos) {
    // One line: its own indentation is the common one, unless it is blank.
    return is_blank(t) ? t : ltrim_space_tab(t);
  }
  std::string out = dedent_lines(t);
  storage = std::move(out);
  return storage;
}

}  // namespace

std::string dedent_block(std::string_view text) {
  std::string storage;
  return std::string(dedent_view(text, storage));
}

std::string place_expression_tag(std::string_view formatted, std::uint32_t column, std::string_view newline,
                                 bool tag_spans_lines) {
  if (!tag_spans_lines && !contains_line_break(formatted)) {
    std::string out(kExpressionOpen);
    out.append(white_space::trim(formatted));
    out.append(kExpressionClose);
    return out;
  }
  std::string buffer;
  std::string_view t = normalize_newlines(formatted, buffer);
  std::vector<std::string_view> lines = split_lines(t);
  std::vector<bool> inside = lines_inside_strings(t);
  std::string out = "{{";
  out.append(newline);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.append(newline);
    if (!inside[i]) out.append(column + kIndentStep, ' ');
    out.append(lines[i]);
  }
  out.append(newline);
  out.append(column, ' ');
  out.append("}}");
  return out;
}

std::vector<ExpressionComment> collect_expression_comments(std::string_view source,
                                                           std::span<const pyast::Token> tokens) {
  std::vector<ExpressionComment> out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const pyast::Token& tok = tokens[i];
    if (tok.kind != pyast::TokenKind::Comment) continue;
    ExpressionComment c;
    std::string_view body = tok.text(source);
    if (!body.empty() && body.front() == '#') body.remove_prefix(1);
    c.text = std::string(white_space::trim(body));
    const pyast::Token* before = nullptr;
    for (std::size_t j = i; j-- > 0;) {
      if (!pyast::is_trivia_token(tokens[j].kind)) {
        before = &tokens[j];
        break;
      }
    }
    for (std::size_t j = i + 1; j < tokens.size(); ++j) {
      if (!pyast::is_trivia_token(tokens[j].kind)) {
        c.token_after = pyast::token_description(tokens[j], source);
        break;
      }
    }
    if (before) {
      c.token_before = pyast::token_description(*before, source);
      c.trailing = !line_break_between(source, before->end, tok.start);
    }
    out.push_back(std::move(c));
  }
  return out;
}

bool expression_comments_equal(const std::vector<ExpressionComment>& a, const std::vector<ExpressionComment>& b) {
  return a == b;
}

SuppressionComment classify_suppression_comment(std::string_view comment) {
  std::string_view body = comment;
  if (!body.empty() && body.front() == '#') body.remove_prefix(1);
  std::string_view trimmed = rtrim_space_tab(ltrim_space_tab(body));
  if (is_fmt_command(trimmed, "fmt:", "off") || is_fmt_command(trimmed, "yapf:", "disable")) {
    return SuppressionComment::Off;
  }
  if (is_fmt_command(trimmed, "fmt:", "on") || is_fmt_command(trimmed, "yapf:", "enable")) {
    return SuppressionComment::On;
  }
  // "fmt: skip" may share the comment with others: "# noqa # fmt: skip".
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t hash = body.find('#', start);
    std::string_view segment =
        body.substr(start, hash == std::string_view::npos ? std::string_view::npos : hash - start);
    if (is_fmt_command(rtrim_space_tab(ltrim_space_tab(segment)), "fmt:", "skip")) return SuppressionComment::Skip;
    if (hash == std::string_view::npos) break;
    start = hash + 1;
  }
  return SuppressionComment::None;
}

bool has_suppression_comment(std::string_view source, std::span<const pyast::Token> tokens) {
  for (const pyast::Token& tok : tokens) {
    if (tok.kind == pyast::TokenKind::Comment &&
        classify_suppression_comment(tok.text(source)) != SuppressionComment::None) {
      return true;
    }
  }
  return false;
}

bool expression_has_suppression_comment(std::string_view text) {
  pyast::ParseOutcome parsed = pyast::parse_fragment(text);
  return parsed.ok && has_suppression_comment(parsed.parsed.source, parsed.parsed.tokens);
}

namespace {

// Steps after printing: unwrap the printed wrapper and prove the result.
PythonFormatResult verified_result(std::string_view text, std::string_view newline, std::string_view out,
                                   const pyast::ParsedSource& input) {
  std::string suffix = ")";
  suffix.append(newline);
  if (out.size() < 2 + suffix.size() || out.substr(0, 2) != "x(" || out.substr(out.size() - suffix.size()) != suffix) {
    return refuse("Python expression provider changed its wrapper structure");
  }
  std::string_view inner = out.substr(2, out.size() - 2 - suffix.size());
  // A result equal to the expression as parsed (without the white space
  // around it) parses to the same tree with the same comments: what the
  // verification would find is known. (A last backslash would continue
  // onto the blanked line that follows, so it does not count.)
  const pyast::FragmentBounds bounds = pyast::fragment_bounds(text);
  const std::string_view parsed_text = text.substr(bounds.lead, bounds.tail - bounds.lead);
  const auto is_input = [&](std::string_view candidate) {
    return candidate == parsed_text && !candidate.empty() && candidate.back() != '\\';
  };
  std::string first_storage;
  std::string second_storage;
  std::string_view result = white_space::trim(dedent_view(inner, first_storage));
  bool verified = false;
  bool parsed = false;
  std::optional<pyast::ParseOutcome> output;  // built only when a parse is needed
  const auto parse = [&output](std::string_view candidate) {
    output.emplace(pyast::parse_expression(candidate));
    return output->ok;
  };
  const auto keeps_comments = [&] {
    return expression_comments_equal(collect_expression_comments(input.source, input.tokens),
                                     collect_expression_comments(output->parsed.source, output->parsed.tokens));
  };
  const bool has_comments = std::any_of(input.tokens.begin(), input.tokens.end(),
                                        [](const pyast::Token& t) { return t.kind == pyast::TokenKind::Comment; });
  if (result.size() >= 2 && result.front() == '(' && result.back() == ')') {
    std::string_view second = white_space::trim(dedent_view(result.substr(1, result.size() - 2), second_storage));
    verified = is_input(second);
    // Parentheses that a comment sits against stay: without them the
    // comment would lose its neighbour.
    if (!verified) parsed = parse(second) && (!has_comments || keeps_comments());
    if (verified || parsed) result = second;
  }
  if (!verified && !parsed) {
    verified = is_input(result);
    if (!verified) parsed = parse(result);
  }
  if (!verified) {
    if (!parsed) return refuse("Python expression provider returned invalid syntax: " + output->error.display());
    if (!pyast::structurally_equal(input.body, output->parsed.body)) {
      return refuse("Python expression provider changed the expression syntax tree");
    }
    if (!keeps_comments()) return refuse(std::string(kChangedPythonComments));
  }
  PythonFormatResult r;
  r.ok = true;
  r.text = std::string(result);
  return r;
}

}  // namespace

PythonFormatResult format_python_expression(std::string_view text, std::uint32_t width, std::string_view newline) {
  pyast::ParseOutcome input = pyast::parse_fragment(text);
  if (!input.ok) {
    return refuse("Velto accepted a Python expression that the formatter provider rejected: " + input.error.display());
  }
  if (has_suppression_comment(input.parsed.source, input.parsed.tokens)) {
    PythonFormatResult r;
    r.ok = true;
    r.text = std::string(text);
    return r;
  }
  std::string wrapper = "x((";
  wrapper.append(newline);
  wrapper.append(text);
  wrapper.append(newline);
  wrapper.append("))");
  wrapper.append(newline);
  // The wrapper's parse, made from the input's: kept between calls, reused.
  auto made_lease = platform::shared_pool<pyast::ParsedSource>().take();
  pyast::ParsedSource& made = *made_lease;
  std::optional<pyast::ParseOutcome> parsed;
  const pyast::ParsedSource* module = &made;
  if (!wrapper_from_fragment(input.parsed, text, wrapper, newline.size(), made)) {
    parsed.emplace(pyast::parse_module(wrapper));
    if (!parsed->ok) return refuse("Python expression wrapper failed to parse: " + parsed->error.display());
    module = &parsed->parsed;
  }

  pyformat::FormatOptions options;
  options.line_width = width + kPythonOffset;
  options.line_ending = newline == "\r\n" ? "\r\n" : newline == "\r" ? "\r" : "\n";
  pyformat::FormatOutcome printed = pyformat::format_module(*module, options);
  if (!printed.ok) return refuse("Python provider failed: " + printed.error);
  PythonFormatResult r = verified_result(text, newline, printed.text, input.parsed);
  pyformat::SameWidths same = printed.same;
  if (!r.ok && r.refusal == kChangedPythonComments) {
    // A comment after the expression's own parentheses, which the wrapper's
    // pair would take inside it: laid out again keeping the inner pair, so
    // that the comment keeps its neighbours.
    // A comment between two closing brackets of the expression's own keeps
    // them both: laid out again in the pairs down to the one it follows.
    options.keep_commented_pairs = true;
    for (const bool nest : {false, true}) {
      options.nest_commented_pairs = nest;
      pyformat::FormatOutcome kept = pyformat::format_module(*module, options);
      if (!kept.ok) continue;
      same.low = std::max(same.low, kept.same.low);
      same.high = std::min(same.high, kept.same.high);
      if (PythonFormatResult again = verified_result(text, newline, kept.text, input.parsed); again.ok) {
        r = std::move(again);
        break;
      }
    }
  }
  if (width > UINT32_MAX - kPythonOffset) {
    // The line width wrapped around: this width alone.
    r.same_low = r.same_high = width;
  } else {
    r.same_low = static_cast<std::uint32_t>(std::max<std::uint64_t>(same.low, kPythonOffset) - kPythonOffset);
    r.same_high = static_cast<std::uint32_t>(std::min<std::uint64_t>(same.high, UINT32_MAX) - kPythonOffset);
  }
  return r;
}

}  // namespace velto::template_formatter
