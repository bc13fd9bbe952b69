#include <algorithm>
#include <charconv>
#include <optional>

#include "pyast/generator.h"
#include "pyast/tokenizer.h"
#include "safe_eval/comments.h"
#include "safe_eval/safe_eval.h"
#include "safe_eval/transformer.h"
#include "text/ascii.h"
#include "text/excerpt.h"

namespace velto::safe_eval {

namespace {

using ascii::is_digit;

// Each access and read becomes a call, so the rewritten text nests deeper
// than the caller's; CPython compiles at most 200 nested brackets.
constexpr std::string_view kRewriteNestingRefusal =
    "Validation Error: Expression nested too deeply for the sandbox: its rewritten form would nest more than 200 "
    "brackets, which CPython refuses";

constexpr std::string_view kPrefix = "(\n";
constexpr std::string_view kSuffix = "\n)";

// Reads a run of decimal digits; a value that does not fit counts as 0.
std::uint64_t read_number(std::string_view digits) {
  std::uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return 0;
  return v;
}

// Rewrites every "byte range A..B" of the message into the caller's text.
std::string shift_byte_ranges(std::string_view message, std::string_view caller, std::size_t prefix) {
  static constexpr std::string_view kKey = "byte range ";
  std::string out;
  std::size_t i = 0;
  while (i < message.size()) {
    std::size_t k = message.find(kKey, i);
    if (k == std::string_view::npos) break;
    std::size_t a0 = k + kKey.size();
    std::size_t a1 = a0;
    while (a1 < message.size() && is_digit(message[a1])) ++a1;
    if (a1 == a0 || message.substr(a1, 2) != ".." || a1 + 2 >= message.size() || !is_digit(message[a1 + 2])) {
      out.append(message.substr(i, a0 - i));
      i = a0;
      continue;
    }
    std::size_t b0 = a1 + 2;
    std::size_t b1 = b0;
    while (b1 < message.size() && is_digit(message[b1])) ++b1;
    std::uint64_t a = read_number(message.substr(a0, a1 - a0));
    std::uint64_t b = read_number(message.substr(b0, b1 - b0));
    std::uint64_t na = a > prefix ? a - prefix : 0;
    std::uint64_t nb = b > prefix ? b - prefix : 0;
    out.append(message.substr(i, k - i));
    out += "byte range ";
    out += std::to_string(na);
    out += "..";
    out += std::to_string(nb);
    if (na < nb && nb <= caller.size()) {
      // A range can span the whole text (a chain too long to nest): only
      // its start is quoted then.
      const std::string_view named = caller.substr(na, nb - na);
      const std::size_t shown = excerpt_end(named);
      out += ": '";
      out.append(named.substr(0, shown));
      out += '\'';
      if (shown < named.size()) out += "...";
    }
    i = b1;
  }
  out.append(message.substr(i));
  return out;
}

// The wrapper's "(" must be the bracket that the final ")" closes: text such
// as "x)(y" balances only together with the wrapper and is no expression.
// Returns the bracket that closes the wrapper early, or null.
const pyast::Token* closes_wrapper_early(const std::vector<pyast::Token>& tokens, std::size_t wrapped_size) {
  std::size_t depth = 0;
  for (const pyast::Token& t : tokens) {
    if (t.kind != pyast::TokenKind::Op) continue;
    switch (t.op) {
      case pyast::Op::LPar:
      case pyast::Op::LSqb:
      case pyast::Op::LBrace: ++depth; break;
      case pyast::Op::RPar:
      case pyast::Op::RSqb:
      case pyast::Op::RBrace:
        if (depth > 0 && --depth == 0 && t.end != wrapped_size) return &t;
        break;
      default: break;
    }
  }
  return nullptr;
}

std::string generate(const pyast::Expr* rewritten) {
  pyast::GeneratorOptions options;
  options.indent = "    ";
  options.line_ending = "\r\n";
  options.preferred_quote = 0;
  return pyast::generate_source(rewritten, options);
}

// The rewrite wraps reads and accesses in calls, so its text nests deeper
// than the caller's, by at most one bracket per tree level and two at a
// leaf: only a tree about as tall as CPython's bracket limit can pass it,
// and only then is the printed text measured.
std::optional<std::string> nesting_refusal(const pyast::Expr* rewritten, std::uint32_t source_height) {
  if (source_height + 1 <= pyast::kMaxBracketDepth) return std::nullopt;
  // The generated text tokenizes unless it nests too deeply.
  if (pyast::tokenize(generate(rewritten)).ok) return std::nullopt;
  return std::string(kRewriteNestingRefusal);
}

}  // namespace

WrappedParseResult parse_wrapped_expression(std::string_view wrapped, std::string_view caller_text,
                                            std::size_t prefix_length, std::size_t wrapper_brackets) {
  WrappedParseResult r;
  pyast::ParseOutcome parsed = pyast::parse_expression(wrapped, wrapper_brackets);
  if (!parsed.ok) {
    r.error = shift_byte_ranges("Parse error: " + parsed.error.display(), caller_text, prefix_length);
    return r;
  }
  r.ok = true;
  r.parsed = std::move(parsed.parsed);
  return r;
}

TransformResult transform_expression(std::string_view source) {
  TransformResult r;
  std::string wrapped;
  wrapped.reserve(source.size() + kPrefix.size() + kSuffix.size());
  wrapped.append(kPrefix).append(source).append(kSuffix);
  // The wrapper's "(" is not the caller's: the caller may nest as many
  // brackets as CPython allows.
  WrappedParseResult parsed = parse_wrapped_expression(wrapped, source, kPrefix.size(), 1);
  if (!parsed.ok) {
    r.error = std::move(parsed.error);
    return r;
  }
  pyast::ParsedSource& tree = parsed.parsed;
  std::string_view w = tree.source;
  if (const pyast::Token* early = closes_wrapper_early(tree.tokens, w.size())) {
    pyast::SyntaxError unmatched{"unmatched '" + std::string(early->text(w)) + "'", early->start, early->end};
    r.error = shift_byte_ranges("Parse error: " + unmatched.display(), source, kPrefix.size());
    return r;
  }
  LineIndex lines(w);
  constexpr std::uint32_t kOffset = static_cast<std::uint32_t>(kPrefix.size());
  SafeEvalTransformer t(*tree.arena, kOffset);
  const std::uint32_t height = tree.body->height;
  t.visit_expr(tree.body);
  if (t.error()) {
    r.error = *t.error();
    return r;
  }
  if (auto refusal = nesting_refusal(tree.body, height)) {
    r.error = std::move(*refusal);
    return r;
  }
  auto convert = [&](const std::vector<VariableRecord>& records, std::vector<Token>& out) {
    out.reserve(records.size());
    for (const VariableRecord& rec : records) {
      std::string content = rec.start < rec.end && rec.end <= w.size()
                                ? std::string(w.substr(rec.start, rec.end - rec.start))
                                : std::string(rec.name);
      out.push_back(make_token(std::move(content), rec.start, rec.end, lines, kOffset));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Token& a, const Token& b) { return a.start_index < b.start_index; });
  };
  convert(t.used(), r.output.used_variables);
  convert(t.assigned(), r.output.assigned_variables);
  r.output.comments = collect_comments(w, tree.tokens, lines, kOffset);
  r.output.tree = std::move(tree);
  r.ok = true;
  return r;
}

SafeEvalResult safe_eval(std::string_view source) {
  SafeEvalResult r;
  TransformResult t = transform_expression(source);
  if (!t.ok) {
    r.text = std::move(t.error);
    return r;
  }
  r.text = generate(t.output.tree.body);
  r.ok = true;
  return r;
}

std::optional<std::string> rewrite_nesting_refusal(pyast::ParsedSource& tree, std::uint32_t offset) {
  const std::uint32_t height = tree.body->height;
  if (height + 1 <= pyast::kMaxBracketDepth) return std::nullopt;
  SafeEvalTransformer t(*tree.arena, offset);
  t.visit_expr(tree.body);
  if (t.error()) return *t.error();
  return nesting_refusal(tree.body, height);
}

}  // namespace velto::safe_eval
