/*
 * Learns how a locale writes percentages by formatting known probe numbers and keeping what
 * surrounds the digits, then uses those affixes to read typed percentages. Reading strips the
 * first matching pair, hands the rest to the plain number parser and moves the decimal point two
 * places left. Learning happens once per parser; reading only consults the learned patterns and
 * symbols.
 */
#include "i18n/parse/percent_input.h"

#include "decimal/decimal.h"
#include "i18n/icu/icu_memory.h"
#include "i18n/number/bidi_marks.h"
#include "i18n/number/format_errors.h"
#include "i18n/number/number_format.h"
#include "i18n/number/percent.h"
#include "i18n/parse/error_kinds.h"
#include "i18n/parse/input_text.h"
#include "i18n/parse/number_input.h"
#include "json/quoted_form.h"

namespace velto::i18n::parse {

namespace {

// Both probes need the same digits, because one localized number is searched for in all the
// rendered texts. Seven integer digits also make the grouping show, be it 1,234,567.89 or
// 12,34,567.89.
constexpr std::string_view kPositiveProbe = "1234567.89";
constexpr std::string_view kNegativeProbe = "-1234567.89";
constexpr std::string_view kParserKind = "percent parser";

I18nResult<PercentInputParser> learn_percent_parser(const locale::LocaleId& locale, std::string_view profile_name) {
  auto numbers = number::build_number_formatter(locale, profile_name);
  if (!numbers) return std::move(numbers.error());
  auto decimal_format = number::build_decimal_format(locale, kParserKind, profile_name);
  if (!decimal_format) return std::move(decimal_format.error());
  auto positive = number::parse_format_value(kPositiveProbe);
  if (!positive) return std::move(positive.error());
  // Formatted from the positive probe, so it holds no minus sign. When it is cut out of the
  // negative text, the minus stays behind in the prefix or suffix.
  const std::string localized = decimal_format.value().format(positive.value());

  auto standard = number::build_percent_formatter(locale, number::SignDisplay::standard);
  if (!standard.formatter) return number::wrap_format_data_error(kParserKind, profile_name, standard.error);
  auto signed_display = number::build_percent_formatter(locale, number::SignDisplay::explicit_sign);
  if (!signed_display.formatter) {
    return number::wrap_format_data_error(kParserKind, profile_name, signed_display.error);
  }
  auto negative = number::parse_format_value(kNegativeProbe);
  if (!negative) return std::move(negative.error());

  // Refers into `numbers`, and `render` reads it, so all rendering must be finished before
  // `numbers` is moved into the parser below.
  const std::string& system = numbers.value().numbering_system;
  const auto render = [&](const number::PercentFormatter& f, const decimal::Decimal& v) {
    return number::localize_percent_sign(number::render_percent_text(f, v), system);
  };
  const std::string t_standard = render(*standard.formatter, positive.value());
  const std::string t_negative = render(*standard.formatter, negative.value());
  const std::string t_signed = render(*signed_display.formatter, positive.value());

  PercentInputParser parser;
  auto negative_pattern = split_percent_affixes(t_negative, localized, true, profile_name);
  if (!negative_pattern) return std::move(negative_pattern.error());
  auto signed_pattern = split_percent_affixes(t_signed, localized, false, profile_name);
  if (!signed_pattern) return std::move(signed_pattern.error());
  auto standard_pattern = split_percent_affixes(t_standard, localized, false, profile_name);
  if (!standard_pattern) return std::move(standard_pattern.error());
  parser.numbers = std::move(numbers.value());
  // The order matters when reading, as the first match wins. With patterns "-…%", "+…%" and "…%",
  // the text "-5%" fits both the first and the last; the negative one must be tried before the
  // broader standard one. The index constants in the header rely on the same order.
  parser.patterns = {std::move(negative_pattern.value()), std::move(signed_pattern.value()),
                     std::move(standard_pattern.value())};
  return parser;
}

}  // namespace

// The formatters are locals of the callback, so they are gone before `use_library` returns; only
// the finished parser or an error comes out.
I18nResult<PercentInputParser> build_percent_parser(const locale::LocaleId& locale, std::string_view profile_name) {
  return icu_memory::use_library([&] { return learn_percent_parser(locale, profile_name); });
}

I18nResult<PercentPattern> split_percent_affixes(std::string_view probe_text, std::string_view localized_number,
                                                 bool negative, std::string_view profile_name) {
  // For the probe "-1,234,567.89%" and the number "1,234,567.89", the prefix is "-" and the suffix
  // "%". A probe without the number is an error of the locale data, not a fault of the input.
  const auto at = probe_text.find(localized_number);
  if (at == std::string_view::npos) {
    std::string message = "percent profile ";
    json::append_quoted_form(message, profile_name);
    message += " did not preserve its localized number";
    return I18nError::make(I18nErrorCode::PercentParseData, std::move(message));
  }
  return PercentPattern{number::strip_bidi_marks(probe_text.substr(0, at)),
                        number::strip_bidi_marks(probe_text.substr(at + localized_number.size())), negative};
}

NumberParseResult parse_percent_input(const PercentInputParser& parser, PercentAffix affix, std::string_view text) {
  // The text goes on with its bidi marks in place, and any minus is read by the number parser,
  // hence `false`.
  if (affix == PercentAffix::Omit) return percent_input_to_ratio(parse_localized_number(parser.numbers, text), false);
  if (has_bidi_control(text)) return NumberParseResult::fail(ParseState::invalid, kind::bidi_control);
  // The patterns were stored without marks, so the input must lose them too. `body` below is a
  // view into this string, which has to outlive it.
  const std::string bare = number::strip_bidi_marks(text);
  for (const auto& pattern : parser.patterns) {
    if (auto body = strip_affixes(bare, pattern.prefix, pattern.suffix)) {
      // The first matching pattern settles the result: if its body is not a number, that fault is
      // returned and later patterns are not tried.
      return percent_input_to_ratio(parse_localized_number(parser.numbers, *body), pattern.negative);
    }
  }
  // A percent sign that fits no pattern is invalid, while a text without one, such as "5", is
  // incomplete because the sign may still follow.
  const bool has_percent_sign =
      bare.find('%') != std::string::npos || bare.find("\xd9\xaa") != std::string::npos;  // U+066A
  return has_percent_sign ? NumberParseResult::fail(ParseState::invalid, kind::wrong_percent_affix)
                          : NumberParseResult::fail(ParseState::incomplete, kind::missing_percent_affix);
}

NumberParseResult percent_input_to_ratio(NumberParseResult result, bool negative) {
  if (!result.is_valid()) return result;
  std::string& text = *result.value;
  // The body may bring its own minus, and a second one is not added.
  if (negative && (text.empty() || text.front() != '-')) text.insert(text.begin(), '-');
  auto parsed = decimal::Decimal::parse(text);
  if (!parsed.value) return NumberParseResult::fail(ParseState::invalid, kind::number_out_of_range);
  decimal::Decimal value = std::move(*parsed.value);
  // "12.5" becomes "0.125". When the shifted number cannot be held, a nonzero one is out of range,
  // while a zero loses its written places and keeps only its sign.
  if (!value.shift(-2)) {
    if (!value.is_zero()) return NumberParseResult::fail(ParseState::invalid, kind::number_out_of_range);
    return NumberParseResult::ok(value.is_negative() ? "-0" : "0");
  }
  return NumberParseResult::ok(decimal::decimal_text(value));
}

}  // namespace velto::i18n::parse
