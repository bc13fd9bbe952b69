/*
 * Works out new text for the attribute values of a start tag that hold Python expressions, loop
 * clauses or fill bindings, and appends each result to rewrites with its source range.
 * format_attribute_values skips values in protected ranges, lets select_path choose how a value is
 * read, and takes the answer from the memo or from rewrite_value. There the chosen path formats
 * within a width budget; a result that would break the quoting is dropped, and the rest is
 * reindented for its column. An empty optional means the value stays as written, while an error
 * ends the work on the tag.
 */
#include "template_formatter/attribute_values.h"

#include <optional>
#include <string>
#include <vector>

#include "pyast/compare.h"
#include "pyast/parser.h"
#include "template_formatter/layout_settings.h"
#include "template_formatter/python/python_expression.h"
#include "template_formatter/source_text.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace velto::template_formatter {

namespace {

using template_parser::HtmlAttr;
using template_parser::HtmlAttrKind;

// A path either skips the attribute (nullopt), or yields its new value.
using PathResult = FormatResult<std::optional<std::string>>;

enum class Path : std::uint8_t { Skip, LoopClause, FillBinding, Expression };

// The parser reads a clause from `each` of `<c-for>` and from `c-for` on any
// tag but `<c-for>` and `<c-fill>`, a binding from `data` of `<c-fill>`, and
// an expression from `c-` values and `#c-key`, all by exact spelling.
Path select_path(std::string_view tag, const HtmlAttr& attr) {
  const std::string_view key = attr.key.content.view();
  // The clause test has to come before the expression test: a clause is of kind Expression too,
  // and x in xs would otherwise be formatted as a membership test. A c-for attribute of that kind
  // on c-fill or c-for itself falls through to Expression.
  const bool is_clause = (tag == "c-for" && key == "each") || (key == "c-for" && tag != "c-for" && tag != "c-fill");
  if (is_clause && attr.kind == HtmlAttrKind::Expression) return Path::LoopClause;
  if (tag == "c-fill" && key == "data" && attr.fill_data_pattern) return Path::FillBinding;
  if (attr.kind == HtmlAttrKind::Expression || (key == "#c-key" && attr.kind == HtmlAttrKind::Meta))
    return Path::Expression;
  return Path::Skip;
}

PathResult expression_path(std::string_view value, std::size_t budget, const AttributeValueContext& ctx) {
  if (ctx.python->expression_has_suppression_comment(value)) return std::optional<std::string>{};
  auto formatted = ctx.python->format_python_expression(value, budget, ctx.newline);
  if (!formatted.ok()) return std::move(formatted.error());
  return std::optional<std::string>{std::move(formatted.value())};
}

// Builds the one-line form first and breaks it only when it is wider than budget: {a, b as c,
// **rest} is 19 characters, so a budget of 18 puts each item on its own line with a trailing
// comma. The block uses plain line feeds; reindent puts in ctx.newline later.
std::optional<std::string> fill_binding_path(const template_parser::FillDataPattern& pattern, std::size_t budget) {
  if (pattern.whole) return pattern.whole->content.str();
  std::vector<std::string> items;
  for (const auto& f : pattern.fields)
    items.push_back(f.source.content == f.target.content
                        ? f.source.content.str()
                        : f.source.content.str().append(" as ").append(f.target.content.view()));
  if (pattern.rest) items.push_back(std::string("**").append(pattern.rest->content.view()));
  std::string line = "{";
  for (std::size_t i = 0; i < items.size(); ++i) line += (i ? ", " : "") + items[i];
  line += "}";
  if (utf8::count_chars(line) <= budget) return line;
  std::string block = "{\n  ";
  for (std::size_t i = 0; i < items.size(); ++i) block += (i ? ",\n  " : "") + items[i];
  block += ",\n}";
  return block;
}

PathResult loop_clause_path(std::string_view value, std::size_t budget, const AttributeValueContext& ctx) {
  // A clause is not an expression by itself, so it is wrapped as a generator: x in xs becomes
  // (None for x in xs). The line break before the closing parenthesis keeps a comment at the end
  // of the clause from swallowing it.
  const std::string first = "(None for " + std::string(value) + std::string(ctx.newline) + ")";
  if (ctx.python->expression_has_suppression_comment(first)) return std::optional<std::string>{};
  auto first_parse = pyast::parse_expression(first);
  if (!first_parse.ok)
    return invariant_error("Velto accepted a c-for clause that the formatter provider rejected: " +
                           first_parse.error.display());
  auto formatted = ctx.python->format_python_expression(first, budget, ctx.newline);
  if (!formatted.ok()) return std::move(formatted.error());
  const std::string& text = formatted.value();
  auto reparsed = pyast::parse_expression(text);
  if (!reparsed.ok)
    return invariant_error("Python expression provider returned an invalid c-for wrapper: " + reparsed.error.display());
  const auto& tokens = reparsed.parsed.tokens;
  const pyast::Token* for_keyword = nullptr;
  // The wrapper's own for is the first, as only None stands before it, and its parenthesis is the
  // last, so the inner ones of x in f(y) are passed over. Searching tokens instead of text ignores
  // the same characters in strings and comments.
  for (const auto& t : tokens)
    if (t.kind == pyast::TokenKind::Name && t.text(reparsed.parsed.source) == "for") {
      for_keyword = &t;
      break;
    }
  if (!for_keyword) return invariant_error("Python provider removed the c-for keyword");
  const pyast::Token* close = nullptr;
  for (auto it = tokens.rbegin(); it != tokens.rend(); ++it)
    if (it->kind == pyast::TokenKind::Op && it->op == pyast::Op::RPar) {
      close = &*it;
      break;
    }
  if (!close) return invariant_error("Python provider removed the c-for close");
  if (close->start < for_keyword->end || !utf8::is_char_boundary(text, for_keyword->end) ||
      !utf8::is_char_boundary(text, close->start))
    return invariant_error("Python provider returned invalid c-for token ranges");
  // In (None for x in xs) the keyword ends at 9 and the parenthesis starts at 17, so the eight
  // characters between them are cut out and trimmed to x in xs.
  std::string clause(
      white_space::trim(std::string_view(text).substr(for_keyword->end, close->start - for_keyword->end)));
  // The cut clause is wrapped and parsed again, so the tree and comments compared with the
  // original are those of the text returned, not of the formatter's wrapper.
  auto second = pyast::parse_expression("(None for " + clause + "\n)");
  if (!second.ok)
    return invariant_error("Python expression provider returned an invalid c-for clause: " + second.error.display());
  if (!pyast::structurally_equal(first_parse.parsed.body, second.parsed.body))
    return invariant_error("Python expression provider changed the c-for syntax tree");
  if (!ctx.python->same_expression_comments(first_parse.parsed, second.parsed))
    return invariant_error("Python expression provider changed c-for comments");
  return std::optional<std::string>{std::move(clause)};
}

// The new value must not break the attribute's quoting.
bool fits_quoting(std::string_view value, std::optional<char32_t> quote) {
  if (!quote) {
    for (std::size_t i = 0; i < value.size();) {
      const char32_t c = utf8::decode(value, i);
      if (white_space::is_space(c) || c == U'/' || c == U'=' || c == U'>') return false;
    }
    return true;
  }
  // A quote passes after an odd run of backslashes: with one before it the count is 1 and it is
  // accepted, with two the count is 2 and the value is turned down. Any other character resets the
  // run.
  std::size_t backslashes = 0;
  for (std::size_t i = 0; i < value.size();) {
    const char32_t c = utf8::decode(value, i);
    if (c == *quote && backslashes % 2 == 0) return false;
    backslashes = c == U'\\' ? backslashes + 1 : 0;
  }
  return true;
}

std::string reindent(std::string_view value, std::size_t column, std::string_view newline) {
  std::string buffer;
  const std::string_view lines = normalize_newlines(value, buffer);
  // Lines that begin inside a string literal are part of its value.
  const std::vector<bool> inside = lines_inside_strings(lines);
  std::string out;
  out.reserve(lines.size());
  std::size_t start = 0;
  for (std::size_t line = 0;; ++line) {
    const std::size_t end = lines.find('\n', start);
    // The first line follows the opening quote, so it gets neither a line break nor an indent.
    if (start > 0) {
      out += newline;
      if (!inside[line]) out.append(column + kIndentStep, ' ');
    }
    out.append(lines.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// Everything a value's new text depends on, apart from the bridge.
void value_key(std::string& key, std::string_view tag_name, const HtmlAttr& attr, const AttributeValueContext& ctx) {
  // A size goes before each part of varying length, so tag ab with key c differs from tag a with
  // key bc. The value comes last and needs no size.
  const auto put_size = [&](std::size_t n) { key.append(reinterpret_cast<const char*>(&n), sizeof n); };
  key.clear();
  put_size(ctx.column);
  key.push_back(static_cast<char>(attr.kind));
  key.push_back(attr.fill_data_pattern ? '1' : '0');
  // No real character has this code, so an unquoted value cannot share a key with a quoted one.
  const char32_t quote = attr.quote_char ? *attr.quote_char : U'\xFFFFFFFF';
  key.append(reinterpret_cast<const char*>(&quote), sizeof quote);
  put_size(ctx.newline.size());
  key.append(ctx.newline);
  put_size(tag_name.size());
  key.append(tag_name);
  const std::string_view attr_key = attr.key.content;
  put_size(attr_key.size());
  key.append(attr_key);
  key.append(attr.inner_value->content);
}

// The new text of one value, or nullopt to leave it.
PathResult rewrite_value(std::string_view tag_name, const HtmlAttr& attr, const AttributeValueContext& ctx) {
  // Measured as if the attribute stood on a line of its own.
  const std::size_t used = ctx.column + kIndentStep + utf8::count_chars(attr.key.content) + kValueDelimitersWidth;
  // Held at 0, since the unsigned subtraction would wrap once used exceeds the line width.
  const std::size_t room = used > kTemplateLineWidth ? 0 : kTemplateLineWidth - used;
  // With no room to break it in, a value stays on its line, as the text
  // around its tag does.
  const bool no_room = room < kNarrowestWidth;
  const std::size_t budget = no_room ? kUnboundedWidth : room;
  const std::string_view value = attr.inner_value->content;
  PathResult result = std::optional<std::string>{};
  switch (select_path(tag_name, attr)) {
    case Path::Skip: return std::optional<std::string>{};
    case Path::LoopClause: result = loop_clause_path(value, budget, ctx); break;
    case Path::FillBinding: result = fill_binding_path(*attr.fill_data_pattern, budget); break;
    case Path::Expression: result = expression_path(value, budget, ctx); break;
  }
  if (!result.ok() || !result.value()) return result;
  // An unbounded budget does not rule out line breaks, for instance inside a triple-quoted string,
  // so such a result is dropped here.
  if (no_room && contains_line_break(*result.value())) return std::optional<std::string>{};
  if (!fits_quoting(*result.value(), attr.quote_char)) return std::optional<std::string>{};
  return std::optional<std::string>{reindent(*result.value(), ctx.column, ctx.newline)};
}

}  // namespace

FormatStatus format_attribute_values(const template_parser::HtmlStartTag& tag, const AttributeValueContext& ctx,
                                     std::vector<ValueRewrite>& rewrites) {
  const std::string_view tag_name = tag.name.content;
  // The memo is used just when the bridge's answers are pure, as the key does not cover the
  // bridge.
  PlanMemo* memo = ctx.memo && ctx.python->answers_are_pure() ? ctx.memo : nullptr;
  std::string key;
  for (const HtmlAttr& attr : tag.attrs) {
    if (!attr.inner_value) continue;
    const std::uint64_t start = ctx.base + attr.inner_value->start_index;
    const std::uint64_t end = ctx.base + attr.inner_value->end_index;
    if (ctx.protected_ranges->overlaps(start, end)) continue;
    if (select_path(tag_name, attr) == Path::Skip) continue;
    // Null means the memo has no answer. A pointer to an empty optional is a stored decision to
    // leave the value alone, which spares working it out again.
    const std::optional<std::string>* text = nullptr;
    if (memo) {
      value_key(key, tag_name, attr, ctx);
      text = memo->attribute_value(key);
    }
    // Declared outside the branch because text may point into it until the rewrite is appended.
    PathResult fresh = std::optional<std::string>{};
    if (!text) {
      fresh = rewrite_value(tag_name, attr, ctx);
      if (!fresh.ok()) return std::move(fresh.error());
      if (memo) memo->keep_attribute_value(key, fresh.value());
      text = &fresh.value();
    }
    if (*text) rewrites.push_back(ValueRewrite{**text, start, end});
  }
  return std::nullopt;
}

}  // namespace velto::template_formatter
