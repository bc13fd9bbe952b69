#include "i18n/icu/library_warm_up.h"

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <memory>

namespace velto::i18n::icu_memory {

void warm_up_library() noexcept {
  // The shared cache of locale objects: a half-made one is freed with a
  // crash.
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::PluralRules> rules(
      icu::PluralRules::forLocale(icu::Locale::getRoot(), UPLURAL_TYPE_CARDINAL, status));
  // The table of list patterns per locale.
  status = U_ZERO_ERROR;
  const std::unique_ptr<icu::ListFormatter> list(icu::ListFormatter::createInstance(icu::Locale::getRoot(), status));
}

}  // namespace velto::i18n::icu_memory
