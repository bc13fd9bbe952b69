/*
 * Connects a registry profile and a locale text to the number and percent scanners and returns
 * their outcome as JSON. Each call finds its profile, then takes what the locale gives from a
 * process-wide cache or builds and stores it, then scans the input and writes the result. The
 * profile is looked up even on a cache hit, because the notation or affix rule comes from it.
 */
#include "i18n/parse/number_methods.h"

#include "i18n/number/format_errors.h"
#include "i18n/number/number_format.h"
#include "i18n/number/profile_lookup.h"
#include "i18n/parse/bounded_cache.h"
#include "i18n/parse/number_input.h"
#include "i18n/parse/percent_input.h"

namespace velto::i18n::parse {

namespace {

// What the locale data gives, by the locale text as the caller wrote it.
// Only successes are kept: errors name the profile of the call.
constexpr std::size_t kCachedLocales = 512;

// Created on first use and shared by all calls. The key is the text as written, so two spellings
// of one locale take two entries.
BoundedCache<std::string, number::NumberInputSymbols>& symbols_cache() {
  static BoundedCache<std::string, number::NumberInputSymbols> cache(kCachedLocales);
  return cache;
}

BoundedCache<std::string, PercentInputParser>& percent_cache() {
  static BoundedCache<std::string, PercentInputParser> cache(kCachedLocales);
  return cache;
}

}  // namespace

I18nResult<std::string> parse_number_json(const FormatRegistrySpec& registry, std::string_view locale,
                                          std::string_view profile, std::string_view input) {
  auto found = number::lookup_number_profile(registry, profile);
  if (!found) return std::move(found.error());
  auto symbols = symbols_cache().find(locale);
  if (!symbols) {
    auto parsed_locale = number::parse_format_locale(locale);
    if (!parsed_locale) return std::move(parsed_locale.error());
    // The cache key leaves out the profile, so what is built here also serves later calls with
    // other profiles. Anything that varies by profile must stay out of the cached value and be
    // passed to the scan, as the notation is.
    auto built = number::build_number_formatter(parsed_locale.value(), profile);
    if (!built) return std::move(built.error());
    symbols = std::make_shared<number::NumberInputSymbols>(std::move(built.value()));
    symbols_cache().put(std::string(locale), symbols);
  }
  return write_number_parse_result(parse_number_input(*symbols, found.value()->input.notation, input));
}

I18nResult<std::string> parse_percent_json(const FormatRegistrySpec& registry, std::string_view locale,
                                           std::string_view profile, std::string_view input) {
  auto found = number::lookup_percent_profile(registry, profile);
  if (!found) return std::move(found.error());
  auto parser = percent_cache().find(locale);
  if (!parser) {
    auto parsed_locale = number::parse_format_locale(locale);
    if (!parsed_locale) return std::move(parsed_locale.error());
    auto built = build_percent_parser(parsed_locale.value(), profile);
    if (!built) return std::move(built.error());
    parser = std::make_shared<PercentInputParser>(std::move(built.value()));
    percent_cache().put(std::string(locale), parser);
  }
  return write_number_parse_result(parse_percent_input(*parser, found.value()->input.affix, input));
}

// A call that already holds a shared pointer finishes with its old data; the next call for that
// locale builds anew.
void clear_learned_number_input() {
  symbols_cache().clear();
  percent_cache().clear();
}

}  // namespace velto::i18n::parse
