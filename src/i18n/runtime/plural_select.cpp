/*
 * Loads ICU plural rules for a locale and picks the category of a decimal value with them. Loading
 * turns a library failure into an error that names the kind and the locale; selection passes the
 * number layer's answer on unchanged.
 */
#include "i18n/runtime/plural_select.h"

#include "i18n/icu/icu_memory.h"
#include "i18n/number/icu_support.h"
#include "i18n/number/plural.h"

namespace velto::i18n::runtime {

I18nResult<std::shared_ptr<const icu::PluralRules>> load_plural_rules(const locale::LocaleId& locale, PluralKind kind) {
  // A failure of the library that ran out of memory blames no locale.
  const icu_memory::LibraryUse use;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale icu_locale = number::icu_locale(locale, status);
  std::unique_ptr<icu::PluralRules> rules;
  if (U_SUCCESS(status)) {
    // forLocale hands over a new object, which the unique_ptr owns at once.
    rules.reset(icu::PluralRules::forLocale(
        icu_locale, kind == PluralKind::cardinal ? UPLURAL_TYPE_CARDINAL : UPLURAL_TYPE_ORDINAL, status));
  }
  // Must come before the status is judged, so that running out of memory is not reported as
  // missing plural data.
  use.finish();
  // A null result with a success status also counts as failure, with "no rules" as the reason.
  if (U_FAILURE(status) || !rules) {
    std::string message = "could not load ";
    message += kind == PluralKind::cardinal ? "cardinal" : "ordinal";
    message += " plural rules for ";
    message += locale::write_locale_id(locale);
    message += ": ";
    message += U_FAILURE(status) ? u_errorName(status) : "no rules";
    return I18nError::make(I18nErrorCode::PluralData, std::move(message));
  }
  return std::shared_ptr<const icu::PluralRules>(std::move(rules));
}

std::optional<std::string> select_plural(const icu::PluralRules& rules, const decimal::Decimal& value) {
  return number::select_plural_category(rules, value);
}

}  // namespace velto::i18n::runtime
