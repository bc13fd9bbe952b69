/*
 * Turns failed inputs of the number formatting code into coded I18nError values, and wraps the
 * locale and decimal parsers so that their failures arrive in that form. The two parse wrappers
 * hand the original text and the parser's reason to the matching error builder, so a caller gets
 * either a parsed value or a finished error to pass on. Names and input texts go through
 * json::append_quoted_form, while kind labels and reasons are appended as they are.
 */
#include "i18n/number/format_errors.h"

#include <unicode/utypes.h>

#include <new>
#include <string>

#include "json/quoted_form.h"

namespace velto::i18n::number {

I18nError unknown_profile_error(std::string_view kind, std::string_view name) {
  std::string message = "unknown ";
  message += kind;
  message += " format profile ";
  json::append_quoted_form(message, name);
  return I18nError::make(I18nErrorCode::FormatProfileUnknown, std::move(message));
}

I18nError format_locale_error(std::string_view locale_text, locale::LocaleParseError reason) {
  std::string message = "invalid format locale ";
  json::append_quoted_form(message, locale_text);
  message += ": ";
  message += locale::describe(reason);
  return I18nError::make(I18nErrorCode::FormatLocale, std::move(message));
}

I18nError number_value_error(std::string_view value_text, decimal::ParseError reason) {
  std::string message = "invalid exact decimal ";
  json::append_quoted_form(message, value_text);
  message += ": ";
  message += decimal::describe(reason);
  return I18nError::make(I18nErrorCode::FormatNumberValue, std::move(message));
}

// The failure arrives as the text of u_errorName, not as a status code, so running out of memory
// is recognized by comparing that text. Passing reworded text would defeat the comparison and
// report the shortage as a data error.
I18nError wrap_format_data_error(std::string_view kind, std::string_view profile_name, std::string_view failure) {
  // The library ran out of memory: not a fault of the data.
  if (failure == u_errorName(U_MEMORY_ALLOCATION_ERROR)) throw std::bad_alloc();
  std::string message = "could not construct ";
  message += kind;
  message += " profile ";
  json::append_quoted_form(message, profile_name);
  message += ": ";
  message += failure;
  return I18nError::make(I18nErrorCode::FormatData, std::move(message));
}

// Takes no argument, so the rejected offset does not appear in the message.
I18nError time_zone_offset_error() {
  return I18nError::make(I18nErrorCode::TimeZoneOffset,
                         "invalid UTC offset: The time zone offset was invalid. Must be within \u00b118:00:00.");
}

I18nResult<locale::LocaleId> parse_format_locale(std::string_view locale_text) {
  auto parsed = locale::parse_locale_id(locale_text);
  if (!parsed.locale) return format_locale_error(locale_text, parsed.error);
  return std::move(*parsed.locale);
}

I18nResult<decimal::Decimal> parse_format_value(std::string_view value_text) {
  auto parsed = decimal::Decimal::parse(value_text);
  if (!parsed.value) return number_value_error(value_text, parsed.error);
  return std::move(*parsed.value);
}

}  // namespace velto::i18n::number
