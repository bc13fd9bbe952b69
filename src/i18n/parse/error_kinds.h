/*
 * Gives the localized parsers one vocabulary for what is wrong with an input, as constants grouped
 * by number, percent and temporal input. Each constant views a string literal, which lives for the
 * whole run, so a result can keep the view without owning any text. The identifier of each
 * constant equals its text, so a search for a reported kind finds its definition. The constants
 * are inline, so including this header in several source files still yields one object per name.
 */
#pragma once
// The error kinds of the localized parsers: fixed lower-case words joined by
// "_". Results hold these views, never a text built at run time; the spelling
// reaches Python code inside the JSON results and must not change.

#include <string_view>

namespace velto::i18n::parse::kind {

// Number input.
inline constexpr std::string_view empty = "empty";
inline constexpr std::string_view whitespace = "whitespace";
inline constexpr std::string_view sign_without_digits = "sign_without_digits";
inline constexpr std::string_view multiple_decimal_separators = "multiple_decimal_separators";
inline constexpr std::string_view missing_integer_digits = "missing_integer_digits";
inline constexpr std::string_view missing_fraction_digits = "missing_fraction_digits";
inline constexpr std::string_view unfinished_group = "unfinished_group";
inline constexpr std::string_view empty_group = "empty_group";
inline constexpr std::string_view grouping_not_allowed = "grouping_not_allowed";
// Primary, secondary and leading groups have a text each, so code that treats these errors alike
// has to test for all three.
inline constexpr std::string_view wrong_primary_group = "wrong_primary_group";
inline constexpr std::string_view wrong_secondary_group = "wrong_secondary_group";
inline constexpr std::string_view wrong_leading_group = "wrong_leading_group";
// Number and temporal input share this text: changing it alters the results of both, and the kind
// alone does not tell which sort of input was being read.
inline constexpr std::string_view foreign_or_invalid_digit = "foreign_or_invalid_digit";
inline constexpr std::string_view grouping_in_fraction = "grouping_in_fraction";
inline constexpr std::string_view number_out_of_range = "number_out_of_range";
inline constexpr std::string_view multiple_exponents = "multiple_exponents";
inline constexpr std::string_view missing_exponent_digits = "missing_exponent_digits";
// Comparing with foreign_or_invalid_digit does not catch this one; the two texts are separate
// kinds.
inline constexpr std::string_view foreign_or_invalid_exponent_digit = "foreign_or_invalid_exponent_digit";
inline constexpr std::string_view exponent_out_of_range = "exponent_out_of_range";

// Percent input (besides those of number input).
inline constexpr std::string_view bidi_control = "bidi_control";
inline constexpr std::string_view wrong_percent_affix = "wrong_percent_affix";
inline constexpr std::string_view missing_percent_affix = "missing_percent_affix";

// Date, time and date-time input ("bidi_control" and
// "foreign_or_invalid_digit" are shared with the above).
inline constexpr std::string_view unfinished_date_separator = "unfinished_date_separator";
inline constexpr std::string_view wrong_date_separator = "wrong_date_separator";
inline constexpr std::string_view trailing_temporal_input = "trailing_temporal_input";
inline constexpr std::string_view missing_date_field = "missing_date_field";
inline constexpr std::string_view date_field_too_long = "date_field_too_long";
inline constexpr std::string_view missing_month_name = "missing_month_name";
inline constexpr std::string_view unknown_month_name = "unknown_month_name";
inline constexpr std::string_view ambiguous_month_name = "ambiguous_month_name";
inline constexpr std::string_view trailing_month_input = "trailing_month_input";
inline constexpr std::string_view missing_day_period = "missing_day_period";
inline constexpr std::string_view unknown_day_period = "unknown_day_period";
inline constexpr std::string_view trailing_day_period_input = "trailing_day_period_input";
inline constexpr std::string_view missing_second = "missing_second";
inline constexpr std::string_view unexpected_second = "unexpected_second";
inline constexpr std::string_view unexpected_day_period = "unexpected_day_period";
inline constexpr std::string_view missing_temporal_field = "missing_temporal_field";
inline constexpr std::string_view year_requires_four_digits = "year_requires_four_digits";
// Compare whole texts here: a search for the fragment "out_of_range" would match this kind and
// date_out_of_range, but also the hour, time field, number and exponent kinds.
inline constexpr std::string_view date_field_out_of_range = "date_field_out_of_range";
inline constexpr std::string_view invalid_date = "invalid_date";
inline constexpr std::string_view date_out_of_range = "date_out_of_range";
inline constexpr std::string_view hour_out_of_range = "hour_out_of_range";
inline constexpr std::string_view time_field_out_of_range = "time_field_out_of_range";

}  // namespace velto::i18n::parse::kind
