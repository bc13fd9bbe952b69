/*
 * Builds a formatter for relative days from the locale library's data and renders values with it.
 * Building loads the number format first, because the locale name it resolved then selects the
 * plural rules and both pattern tables. Rendering takes the table for the sign, picks the pattern
 * by plural category and puts the number written without a sign into it, so the direction shows in
 * the pattern's words alone.
 */
#include "i18n/number/relative_time.h"

#include "i18n/number/icu_support.h"
#include "i18n/number/placeholder.h"
#include "i18n/number/plural.h"

namespace velto::i18n::number {

namespace {

std::optional<std::map<std::string, std::string>> read_patterns(const char* locale_name, const char* path) {
  auto table = find_resource(locale_name, path);
  if (!table) return std::nullopt;
  std::map<std::string, std::string> out;
  UErrorCode status = U_ZERO_ERROR;
  table->resetIterator();
  while (table->hasNext()) {
    icu::ResourceBundle item = table->getNext(status);
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString text = item.getString(status);
    if (U_FAILURE(status)) return std::nullopt;
    out[item.getKey()] = to_utf8(std::u16string_view(text.getBuffer(), static_cast<std::size_t>(text.length())));
  }
  // Rendering dereferences its fallback lookup of "other" unchecked, so a table without that key
  // must be refused here.
  if (out.find("other") == out.end()) return std::nullopt;
  return out;
}

}  // namespace

RelativeTimeFormatterResult build_relative_time_formatter(const locale::LocaleId& locale) {
  auto number = load_decimal_format(locale);
  if (!number.data) return {std::nullopt, std::move(number.error)};
  const icu::Locale loc(number.data->icu_locale.c_str());
  UErrorCode status = U_ZERO_ERROR;
  // The shared_ptr owns the rules before the status is tested, so an early return still frees
  // them.
  std::shared_ptr<const icu::PluralRules> rules(icu::PluralRules::forLocale(loc, UPLURAL_TYPE_CARDINAL, status));
  if (U_FAILURE(status) || !rules)
    return {std::nullopt, u_errorName(U_FAILURE(status) ? status : U_MISSING_RESOURCE_ERROR)};
  // The base name leaves out locale keywords: "de_DE@numbers=latn" looks up "de_DE".
  auto future = read_patterns(loc.getBaseName(), "fields/day/relativeTime/future");
  auto past = read_patterns(loc.getBaseName(), "fields/day/relativeTime/past");
  if (!future || !past) return {std::nullopt, u_errorName(U_MISSING_RESOURCE_ERROR)};
  return {RelativeTimeFormatter{std::move(*number.data), std::move(rules), std::move(*future), std::move(*past)}, {}};
}

std::string render_relative_time_text(const RelativeTimeFormatter& formatter, const decimal::Decimal& magnitude,
                                      bool negative) {
  const auto& patterns = negative ? formatter.past : formatter.future;
  // With magnitude 3, `negative` set and the pattern "{0} days ago", the result is "3 days ago".
  auto it = patterns.find(plural_category(*formatter.plural_rules, magnitude));
  if (it == patterns.end()) it = patterns.find("other");
  const std::string& pattern = it->second;  // "other" is always present
  return fill_placeholder(pattern, formatter.number.renderer.unsigned_text(magnitude));
}

}  // namespace velto::i18n::number
