/*
 * Builds the formatter's failure values and turns them into the fields a raised error carries. The
 * constructors for invariant, source and suppression failures go through one helper, and a parse
 * failure adds its diagnostic afterwards. Codes are not stored in the error: they are looked up
 * from its kind when the fields are made.
 */
#include "template_formatter/formatter_error.h"

#include <array>

namespace velto::template_formatter {

namespace {

// Entries stand in the order of the enum's values: 2 and 5 both give "velto.format.invariant". The
// lookup checks no bounds, so a new kind needs an entry at its own value.
constexpr std::array<std::string_view, 6> kCodes = {
    "velto.format.syntax",      "velto.format.suppression",      "velto.format.invariant",
    "velto.format.unsupported", "velto.format.provider-invalid", "velto.format.invariant",
};

FormatterError make(FormatterErrorKind kind, std::optional<ByteRange> range, std::string message) {
  FormatterError e;
  e.range = range;
  e.message = std::move(message);
  e.kind = kind;
  return e;
}

}  // namespace

std::string_view formatter_error_code(FormatterErrorKind kind) { return kCodes[static_cast<std::size_t>(kind)]; }

FormatterError invariant_error(std::string message) {
  return make(FormatterErrorKind::Invariant, std::nullopt, std::move(message));
}

FormatterError source_invariant_error(std::uint64_t start, std::uint64_t end, std::string message) {
  return make(FormatterErrorKind::SourceInvariant, ByteRange{start, end}, std::move(message));
}

FormatterError suppression_error(std::uint64_t start, std::uint64_t end, std::string message) {
  return make(FormatterErrorKind::Suppression, ByteRange{start, end}, std::move(message));
}

FormatterError reparse_failure_to_format_error(const template_parser::TemplateParseError& error) {
  ParseDiagnostic diagnostic = template_parser::to_parse_diagnostic(error);
  std::optional<ByteRange> range;
  // Presence is tested, not value: a start offset of 0 still gives a range.
  if (diagnostic.start_index && diagnostic.end_index) range = ByteRange{*diagnostic.start_index, *diagnostic.end_index};
  // The message is copied here, because the diagnostic is moved whole into the error next and must
  // keep its own.
  FormatterError e = make(FormatterErrorKind::Syntax, range, diagnostic.message);
  e.diagnostic = std::move(diagnostic);
  return e;
}

std::string parse_error_display(const template_parser::TemplateParseError& error) {
  std::string out;
  template_parser::fmt_parse_error(error, out);
  return out;
}

TemplateFormatErrorFields template_format_error_fields(FormatterError error) {
  TemplateFormatErrorFields f;
  f.code = std::string(formatter_error_code(error.kind));
  f.message = std::move(error.message);
  f.range = error.range;
  f.diagnostic = std::move(error.diagnostic);
  return f;
}

// Range and diagnostic stay empty.
TemplateFormatErrorFields provider_invalid_fields(std::string message) {
  TemplateFormatErrorFields f;
  f.code = std::string(formatter_error_code(FormatterErrorKind::ProviderInvalid));
  f.message = std::move(message);
  return f;
}

}  // namespace velto::template_formatter
