/*
 * Formats an exact decimal for a locale under a named profile, and supplies the symbols for
 * reading localized numbers. Both paths rest on load_decimal_format, whose failures are turned
 * here into coded errors that name the profile.
 */
#include "i18n/number/number_format.h"

#include "i18n/number/format_errors.h"
#include "i18n/number/profile_lookup.h"
#include "json/quoted_form.h"

namespace velto::i18n::number {

// The order of the steps decides which error is seen when several inputs are bad: an unknown
// profile hides a bad locale, which hides a bad number. The locale data is loaded last, once the
// inputs have passed.
I18nResult<std::string> format_number_with_profile(const ProfileMap<NumberProfile>& profiles,
                                                   std::string_view locale_text, std::string_view profile_name,
                                                   std::string_view value_text) {
  // The profile only has to exist: number profiles describe input.
  auto profile = lookup_format_profile(profiles, "number", profile_name);
  if (!profile) return std::move(profile.error());
  auto locale = parse_format_locale(locale_text);
  if (!locale) return std::move(locale.error());
  auto value = parse_format_value(value_text);
  if (!value) return std::move(value.error());
  auto data = build_decimal_format(locale.value(), "number", profile_name);
  if (!data) return std::move(data.error());
  return data.value().format(value.value());
}

I18nResult<DecimalFormatData> build_decimal_format(const locale::LocaleId& locale, std::string_view kind,
                                                   std::string_view profile_name) {
  auto loaded = load_decimal_format(locale);
  if (!loaded.data) return wrap_format_data_error(kind, profile_name, loaded.error);
  return std::move(*loaded.data);
}

// Only the symbols are kept on success; the renderer loaded with them is dropped.
I18nResult<NumberInputSymbols> build_number_formatter(const locale::LocaleId& locale, std::string_view profile_name) {
  auto loaded = load_decimal_format(locale);
  if (loaded.data) return std::move(loaded.data->symbols);
  auto parse_data = [&](std::string_view what) {
    std::string message = "number profile ";
    json::append_quoted_form(message, profile_name);
    message += " did not load decimal ";
    message += what;
    return I18nError::make(I18nErrorCode::NumberParseData, std::move(message));
  };
  // Missing symbols or digits get NumberParseData and a message without the library's failure
  // text. Other failures leave the switch and are wrapped as FormatData with that text.
  switch (loaded.failure) {
    case DecimalDataFailure::symbols: return parse_data("symbols");
    case DecimalDataFailure::digits: return parse_data("digits");
    case DecimalDataFailure::data: break;
  }
  return wrap_format_data_error("number parser", profile_name, loaded.error);
}

}  // namespace velto::i18n::number
