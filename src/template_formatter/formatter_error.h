// The formatter's one failure value. Every step returns it instead of
// raising; only the Python boundary turns it into TemplateFormatError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "template_parser/ast.h"
#include "template_parser/parser/parse_error.h"
#include "text/result.h"

namespace velto::template_formatter {

using template_parser::ParseDiagnostic;

// The value indexes the code table; two kinds share one code.
enum class FormatterErrorKind : std::uint8_t {
  Syntax = 0,
  Suppression = 1,
  SourceInvariant = 2,
  Unsupported = 3,  // reserved: nothing produces it
  ProviderInvalid = 4,
  Invariant = 5,
};

// "velto.format.syntax", "velto.format.suppression", ...
std::string_view formatter_error_code(FormatterErrorKind kind);

using ByteRange = std::pair<std::uint64_t, std::uint64_t>;

struct FormatterError {
  std::optional<ByteRange> range;  // half-open UTF-8 offsets into the text the failing step examined
  std::string message;
  std::optional<ParseDiagnostic> diagnostic;  // only for the caller's own parse failure
  FormatterErrorKind kind = FormatterErrorKind::Invariant;

  // The display text: the message alone, without code or range.
  const std::string& display() const { return message; }
};

FormatterError invariant_error(std::string message);
FormatterError source_invariant_error(std::uint64_t start, std::uint64_t end, std::string message);
FormatterError suppression_error(std::uint64_t start, std::uint64_t end, std::string message);
// Kind Syntax, carrying the parser's diagnostic; a range only when the
// diagnostic has both offsets.
FormatterError reparse_failure_to_format_error(const template_parser::TemplateParseError& error);
// "Parse error: " and the parse error's text.
std::string parse_error_display(const template_parser::TemplateParseError& error);

// What the raised TemplateFormatError carries, attribute by attribute; the
// Python binding sets them in this order.
struct TemplateFormatErrorFields {
  std::string code;
  std::string message;
  std::optional<ByteRange> range;
  std::optional<ParseDiagnostic> diagnostic;
};

TemplateFormatErrorFields template_format_error_fields(FormatterError error);
// A refusal that no FormatterError stands behind (a provider reply of the
// wrong shape).
TemplateFormatErrorFields provider_invalid_fields(std::string message);

// Result of a formatter step: its value or the failure that ends the run.
template <class T>
using FormatResult = velto::Result<T, FormatterError>;

// Result of a step without a value: empty on success.
using FormatStatus = std::optional<FormatterError>;

}  // namespace velto::template_formatter
