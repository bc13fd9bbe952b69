// One error of a Fluent parse: its kind (with argument), where the parser
// stopped, and the range of the Junk entry recorded for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto::fluent {

enum class FtlErrorKind {
  expected_char,
  expected_one_of,
  message_without_value,
  term_without_value,
  forbidden_callee,
  missing_default_variant,
  missing_value,
  multiple_default_variants,
  message_reference_as_selector,
  term_reference_as_selector,
  message_attribute_as_selector,
  term_attribute_as_placeable,
  unterminated_string_literal,
  positional_after_named,
  duplicate_named_argument,
  unrecognised_escape,
  invalid_unicode_escape,
  unbalanced_closing_brace,
  expected_inline_expression,
  expected_simple_selector,
  expected_literal,
  // Ours: placeables, or call argument lists, nested past kMaxNestingDepth;
  // the argument says which ("placeables" or "call arguments").
  nesting_too_deep,
};

// Placeables may nest this deep, and so may call argument lists (counted
// apart, so that lowering a variable into a call never pushes a checked
// catalog over the limit). One more level is refused with nesting_too_deep,
// so no walk over a parsed tree runs deeper.
inline constexpr int kMaxNestingDepth = 100;

struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

struct FtlSyntaxError {
  FtlErrorKind kind = FtlErrorKind::expected_char;
  std::string argument;  // empty for kinds without one
  ByteRange range;
  ByteRange entry_range;

  // The error's display text.
  std::string message() const;
};

// Snake-case name of a kind, as in the list above.
std::string_view error_kind_name(FtlErrorKind kind);

// Every error with its kind, argument, range and entry range, one per line.
std::string describe_errors(const std::vector<FtlSyntaxError>& errors);

}  // namespace velto::fluent
