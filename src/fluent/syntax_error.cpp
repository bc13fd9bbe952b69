/*
 * Renders parse errors as text in two independent ways. The display sentence comes from message(),
 * which works the argument into the kinds that need it. The compact dump of describe_errors uses
 * the kind name, the raw argument and both byte ranges, and never the sentence. Each way has its
 * own switch over FtlErrorKind, so a new kind needs a case in both.
 */
#include "fluent/syntax_error.h"

namespace velto::fluent {

// Every return is a string literal, so the view stays valid for the whole program. The switch has
// no default label, which lets a compiler that checks enum switches report a kind without a case.
std::string_view error_kind_name(FtlErrorKind kind) {
  switch (kind) {
    case FtlErrorKind::expected_char: return "expected_char";
    case FtlErrorKind::expected_one_of: return "expected_one_of";
    case FtlErrorKind::message_without_value: return "message_without_value";
    case FtlErrorKind::term_without_value: return "term_without_value";
    case FtlErrorKind::forbidden_callee: return "forbidden_callee";
    case FtlErrorKind::missing_default_variant: return "missing_default_variant";
    case FtlErrorKind::missing_value: return "missing_value";
    case FtlErrorKind::multiple_default_variants: return "multiple_default_variants";
    case FtlErrorKind::message_reference_as_selector: return "message_reference_as_selector";
    case FtlErrorKind::term_reference_as_selector: return "term_reference_as_selector";
    case FtlErrorKind::message_attribute_as_selector: return "message_attribute_as_selector";
    case FtlErrorKind::term_attribute_as_placeable: return "term_attribute_as_placeable";
    case FtlErrorKind::unterminated_string_literal: return "unterminated_string_literal";
    case FtlErrorKind::positional_after_named: return "positional_after_named";
    case FtlErrorKind::duplicate_named_argument: return "duplicate_named_argument";
    case FtlErrorKind::unrecognised_escape: return "unrecognised_escape";
    case FtlErrorKind::invalid_unicode_escape: return "invalid_unicode_escape";
    case FtlErrorKind::unbalanced_closing_brace: return "unbalanced_closing_brace";
    case FtlErrorKind::expected_inline_expression: return "expected_inline_expression";
    case FtlErrorKind::expected_simple_selector: return "expected_simple_selector";
    case FtlErrorKind::expected_literal: return "expected_literal";
    case FtlErrorKind::nesting_too_deep: return "nesting_too_deep";
  }
  // Reached only when kind holds a value that is none of the enumerators, for instance after a
  // cast from an integer.
  return "unknown";
}

std::string FtlSyntaxError::message() const {
  // Joins the two pieces around this error's argument. Quote marks belong to the pieces, so a
  // caller can leave them out, as the nesting message does.
  auto quoted = [&](std::string_view before, std::string_view after) {
    std::string out(before);
    out += argument;
    out += after;
    return out;
  };
  switch (kind) {
    case FtlErrorKind::expected_char: return quoted("Expected a token starting with \"", "\"");
    case FtlErrorKind::expected_one_of: return quoted("Expected one of \"", "\"");
    case FtlErrorKind::message_without_value: return quoted("Expected a message field for \"", "\"");
    case FtlErrorKind::term_without_value: return quoted("Expected a term field for \"", "\"");
    // Kinds with a fixed sentence ignore the argument, even when one is set.
    case FtlErrorKind::forbidden_callee: return "Callee is not allowed here";
    case FtlErrorKind::missing_default_variant: return "The select expression must have a default variant";
    case FtlErrorKind::missing_value: return "Expected a value";
    case FtlErrorKind::multiple_default_variants: return "A select expression can only have one default variant";
    case FtlErrorKind::message_reference_as_selector: return "Message references can't be used as a selector";
    case FtlErrorKind::term_reference_as_selector: return "Term references can't be used as a selector";
    case FtlErrorKind::message_attribute_as_selector: return "Message attributes can't be used as a selector";
    case FtlErrorKind::term_attribute_as_placeable: return "Term attributes can't be used as a selector";
    case FtlErrorKind::unterminated_string_literal: return "Unterminated string literal";
    case FtlErrorKind::positional_after_named: return "Positional arguments must come before named arguments";
    case FtlErrorKind::duplicate_named_argument: return quoted("The \"", "\" argument appears twice");
    case FtlErrorKind::unrecognised_escape: return "Unknown escape sequence";
    case FtlErrorKind::invalid_unicode_escape: return quoted("Invalid unicode escape sequence, \"", "\"");
    case FtlErrorKind::unbalanced_closing_brace: return "Unbalanced closing brace";
    case FtlErrorKind::expected_inline_expression: return "Expected an inline expression";
    case FtlErrorKind::expected_simple_selector: return "Expected a simple expression as selector";
    case FtlErrorKind::expected_literal: return "Expected a string or number literal";
    case FtlErrorKind::nesting_too_deep:
      // The second piece is a temporary string passed as a view; it lives until the whole return
      // expression is done, and quoted has copied it by then. The argument "placeables" gives:
      // Nesting of placeables exceeds 100 levels.
      return quoted("Nesting of ", " exceeds " + std::to_string(kMaxNestingDepth) + " levels");
  }
  return "Unknown error";
}

std::string describe_errors(const std::vector<FtlSyntaxError>& errors) {
  std::string out;
  for (const FtlSyntaxError& e : errors) {
    // The separator goes before every error but the first, so the text has no trailing newline and
    // an empty list gives an empty string.
    if (!out.empty()) out += '\n';
    out += error_kind_name(e.kind);
    if (!e.argument.empty()) {
      out += " \"";
      out += e.argument;
      out += '"';
    }
    // A missing_value error without argument, at 5..5 in an entry 0..8, reads: missing_value at
    // 5..5 in entry 0..8.
    out += " at " + std::to_string(e.range.start) + ".." + std::to_string(e.range.end);
    out += " in entry " + std::to_string(e.entry_range.start) + ".." + std::to_string(e.entry_range.end);
  }
  return out;
}

}  // namespace velto::fluent
