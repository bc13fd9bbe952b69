// The one failure of the template parser: a grammar error located in the
// source (rendered as a small source excerpt) or a value error without
// position. Only the Python boundary turns it into an exception.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "template_parser/ast.h"
#include "text/result.h"

namespace velto::template_parser {

struct LocatedError {
  std::string message;  // the error's own text
  bool is_span = false;
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // equals start for a position
  LineCol start_lc;
  LineCol end_lc;  // as reported: for a position, the start's
  std::string line;
  std::optional<std::string> continued;
  std::string rendered;  // the complete excerpt block
};

struct TemplateParseError {
  enum class Kind : std::uint8_t { GrammarAt, GrammarSpan, Value };
  Kind kind = Kind::Value;
  std::string value_message;  // Value only
  LocatedError located;       // GrammarAt and GrammarSpan only

  bool is_value() const { return kind == Kind::Value; }
  // The error's text after "Parse error: ".
  const std::string& text() const { return is_value() ? value_message : located.rendered; }
};

// Callers have checked that the offsets are in order, within `source` and on
// character boundaries.
TemplateParseError grammar_error_at(std::string_view source, std::uint64_t position, std::string message);
TemplateParseError grammar_error_span(std::string_view source, std::uint64_t start, std::uint64_t end,
                                      std::string message);
TemplateParseError value_error(std::string message);

ParseDiagnostic to_parse_diagnostic(const TemplateParseError& error);
// "Parse error: " followed by the error's text.
void fmt_parse_error(const TemplateParseError& error, std::string& sink);

// Result of a parser step: a value or the error that ends the parse.
template <class T>
using Result = velto::Result<T, TemplateParseError>;

// Result of a step without a value: empty on success.
using Status = std::optional<TemplateParseError>;

}  // namespace velto::template_parser
