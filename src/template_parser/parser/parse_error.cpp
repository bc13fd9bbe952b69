/*
 * Builds the parser's errors and renders the located ones as a source excerpt with a marker row.
 * Both grammar error functions clamp the offsets, work out lines and columns, choose the source
 * lines to show and call `render` last, because it reads only the fields of `LocatedError` and not
 * the source. Value errors skip all of this and carry just a message. `to_parse_diagnostic` then
 * flattens either kind, using `fmt_parse_error` for the text.
 */
#include "template_parser/parser/parse_error.h"

#include <algorithm>

#include "text/utf8.h"

namespace velto::template_parser {

namespace {

constexpr std::string_view kCrSymbol = "\xE2\x90\x8D";  // U+240D
constexpr std::string_view kLfSymbol = "\xE2\x90\x8A";  // U+240A

// Compares in 64 bits before narrowing, so an offset past the end becomes the size of the text.
std::size_t clamp(std::string_view s, std::uint64_t offset) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(offset, s.size()));
}

// The whole line holding `offset`: from after the last LF before it through
// the next LF (included) or the end.
std::pair<std::size_t, std::size_t> line_around(std::string_view s, std::size_t offset) {
  // The search starts one byte before `offset`, so an LF belongs to the line that it ends. In
  // "ab\ncd", offset 2 (the LF) gives 0 to 3, and offset 3 gives 3 to 5. Offset 0 is handled apart
  // because `offset - 1` would wrap.
  std::size_t begin = offset == 0 ? 0 : s.rfind('\n', offset - 1);
  begin = begin == std::string_view::npos || offset == 0 ? 0 : begin + 1;
  std::size_t lf = s.find('\n', offset);
  std::size_t end = lf == std::string_view::npos ? s.size() : lf + 1;
  return {begin, end};
}

// Each break byte becomes one visible character, so the excerpt row stays a single row and a
// marker can stand under the break.
std::string with_symbols(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 8);
  for (char c : line) {
    if (c == '\r') out += kCrSymbol;
    else if (c == '\n') out += kLfSymbol;
    else out += c;
  }
  return out;
}

std::string without_breaks(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

bool is_break(char c) { return c == '\r' || c == '\n'; }

std::string padded(std::uint64_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  if (digits.size() >= width) return digits;
  return std::string(width - digits.size(), ' ') + digits;
}

// The run of blanks (tabs kept) under the first `count` characters of `line`.
void leading_run(std::string& out, std::string_view line, std::int64_t count) {
  std::size_t i = 0;
  for (std::int64_t k = 0; k < count && i < line.size(); ++k) {
    std::size_t at = i;
    // `decode` moves `i` past one whole character, so `count` is in characters, not bytes; `at`
    // keeps the first byte for the tab check. A count of zero or less adds nothing.
    utf8::decode(line, i);
    out += line[at] == '\t' ? '\t' : ' ';
  }
}

void render(LocatedError& e) {
  const std::uint64_t L = e.start_lc.line;
  const std::uint64_t E = e.end_lc.line;
  const std::size_t width = std::to_string(std::max(L, E)).size();
  const std::string S(width, ' ');
  std::string marker;
  const auto C = static_cast<std::int64_t>(e.start_lc.column);
  if (!e.is_span) {
    leading_run(marker, e.line, C - 1);
    marker += "^---";
  } else {
    const auto D = static_cast<std::int64_t>(e.end_lc.column);
    std::int64_t c1 = C, d1 = D;
    // The end can have a smaller column than the start when it is on another line. The marker then
    // runs from the column before the end to the start column: start 5 and end 2 give 1 and 6,
    // drawn as `^---^`.
    if (D < C) {
      c1 = D - 1;
      d1 = C + 1;
    }
    leading_run(marker, e.line, c1 - 1);
    marker += '^';
    // The end column is exclusive. Columns 3 to 6 cover three characters and give `^-^`; an empty
    // span or one of a single character keeps one `^`.
    if (d1 - c1 >= 2) {
      marker.append(static_cast<std::size_t>(d1 - c1 - 2), '-');
      marker += '^';
    }
  }
  std::string& out = e.rendered;
  out.clear();
  out += S + "--> " + std::to_string(L) + ":" + std::to_string(e.start_lc.column) + "\n";
  out += S + " |\n";
  out += padded(L, width) + " | " + e.line + "\n";
  if (e.continued) {
    // The dots stand for skipped lines, so they appear only when at least one line lies between
    // the two shown.
    if (E > L + 1) out += S + " | ...\n";
    out += padded(E, width) + " | " + *e.continued + "\n";
  }
  out += S + " | " + marker + "\n";
  out += S + " |\n";
  out += S + " = " + e.message;
}

}  // namespace

TemplateParseError grammar_error_at(std::string_view source, std::uint64_t position, std::string message) {
  TemplateParseError error;
  error.kind = TemplateParseError::Kind::GrammarAt;
  LocatedError& e = error.located;
  e.message = std::move(message);
  std::size_t p = clamp(source, position);
  e.start = e.end = p;
  e.start_lc = e.end_lc = line_col_of(source, p);
  auto [begin, end] = line_around(source, p);
  std::string_view line = source.substr(begin, end - begin);
  // Breaks are drawn as symbols only when the error sits on one; elsewhere they are dropped from
  // the row.
  e.line = p < source.size() && is_break(source[p]) ? with_symbols(line) : without_breaks(line);
  render(e);
  return error;
}

TemplateParseError grammar_error_span(std::string_view source, std::uint64_t start, std::uint64_t end,
                                      std::string message) {
  TemplateParseError error;
  error.kind = TemplateParseError::Kind::GrammarSpan;
  LocatedError& e = error.located;
  e.message = std::move(message);
  e.is_span = true;
  std::size_t s = clamp(source, start);
  // An end before the start is raised to the start, so the span may be empty but is not reversed.
  std::size_t t = std::max(s, clamp(source, end));
  e.start = s;
  e.end = t;
  e.start_lc = line_col_of(source, s);
  e.end_lc = line_col_of(source, t);
  if (e.end_lc.column == 1) {
    std::size_t before = t == 0 ? 0 : utf8::previous_char_start(source, t);
    e.end_lc = line_col_of(source, before);
    e.end_lc.column += 1;
  }
  // The lines that the span touches.
  std::string_view first_line, last_line;
  std::size_t touched = 0;
  if (s < source.size()) {
    auto [begin, stop] = line_around(source, s);
    first_line = last_line = source.substr(begin, stop - begin);
    touched = 1;
    std::size_t next = stop;
    // The check against the size is what ends the walk for a span that reaches the end of the
    // source: there `line_around` returns the size again and `next` would stop advancing.
    while (next <= t && next != source.size()) {
      auto [b2, e2] = line_around(source, next);
      last_line = source.substr(b2, e2 - b2);
      ++touched;
      next = e2;
    }
  }
  // Looks at the first byte of the span and at its last one, `t - 1`, since the end is exclusive.
  bool edge_break = s < source.size() && is_break(source[s]);
  if (t > s && is_break(source[t - 1])) edge_break = true;
  if (edge_break) {
    e.line = with_symbols(first_line);
    if (touched > 1) e.continued = std::string(last_line);
  } else {
    e.line = without_breaks(first_line);
    if (touched > 1) e.continued = with_symbols(last_line);
  }
  render(e);
  return error;
}

TemplateParseError value_error(std::string message) {
  TemplateParseError error;
  error.kind = TemplateParseError::Kind::Value;
  error.value_message = std::move(message);
  return error;
}

ParseDiagnostic to_parse_diagnostic(const TemplateParseError& error) {
  ParseDiagnostic d;
  std::string text;
  fmt_parse_error(error, text);
  d.message = std::move(text);
  // A value error has no position, so the index, line and column fields keep their defaults.
  if (error.is_value()) {
    d.code = "velto.parse.value";
    return d;
  }
  d.code = "velto.parse.syntax";
  const LocatedError& e = error.located;
  d.start_index = e.start;
  d.end_index = e.end;
  d.start_line = e.start_lc.line;
  d.start_column = e.start_lc.column;
  d.end_line = e.end_lc.line;
  d.end_column = e.end_lc.column;
  return d;
}

void fmt_parse_error(const TemplateParseError& error, std::string& sink) {
  // Appends to `sink` without clearing it.
  sink += "Parse error: ";
  sink += error.text();
}

}  // namespace velto::template_parser
