#include "i18n/parse/number_methods.h"

#include "i18n/number/format_errors.h"
#include "i18n/number/number_format.h"
#include "i18n/number/profile_lookup.h"
#include "i18n/parse/number_input.h"
#include "i18n/parse/percent_input.h"

namespace velto::i18n::parse {

I18nResult<std::string> parse_number_json(const FormatRegistrySpec& registry, std::string_view locale,
                                          std::string_view profile, std::string_view input) {
  auto found = number::lookup_number_profile(registry, profile);
  if (!found) return std::move(found.error());
  auto parsed_locale = number::parse_format_locale(locale);
  if (!parsed_locale) return std::move(parsed_locale.error());
  auto symbols = number::build_number_formatter(parsed_locale.value(), profile);
  if (!symbols) return std::move(symbols.error());
  return write_number_parse_result(parse_number_input(symbols.value(), found.value()->input.notation, input));
}

I18nResult<std::string> parse_percent_json(const FormatRegistrySpec& registry, std::string_view locale,
                                           std::string_view profile, std::string_view input) {
  auto found = number::lookup_percent_profile(registry, profile);
  if (!found) return std::move(found.error());
  auto parsed_locale = number::parse_format_locale(locale);
  if (!parsed_locale) return std::move(parsed_locale.error());
  auto parser = build_percent_parser(parsed_locale.value(), profile);
  if (!parser) return std::move(parser.error());
  return write_number_parse_result(parse_percent_input(parser.value(), found.value()->input.affix, input));
}

}  // namespace velto::i18n::parse
