#include "i18n/icu/library_warm_up.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/numsys.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/tznames.h>

#include <memory>

namespace velto::i18n::icu_memory {

void warm_up_library() noexcept {
  const icu::Locale& root = icu::Locale::getRoot();
  // The shared cache of locale objects: a half-made one is freed with a
  // crash.
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(root, UPLURAL_TYPE_CARDINAL, status));
  // The table of list patterns per locale.
  status = U_ZERO_ERROR;
  const std::unique_ptr<icu::ListFormatter> list(icu::ListFormatter::createInstance(root, status));
  // Tables made once per process that keep the failure of their first
  // making for good: likely subtags and aliases, zone ids, zone names,
  // numbering systems, calendars and the pattern generator's data.
  status = U_ZERO_ERROR;
  icu::Locale likely = icu::Locale::forLanguageTag("und-u-ca-gregory", status);
  likely.addLikelySubtags(status);
  status = U_ZERO_ERROR;
  icu::Locale alias("iw");
  alias.canonicalize(status);
  status = U_ZERO_ERROR;
  const std::unique_ptr<icu::StringEnumeration> zones(
      icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_ANY, nullptr, nullptr, status));
  icu::TimeZone::getGMT();
  status = U_ZERO_ERROR;
  const std::unique_ptr<icu::TimeZoneNames> zone_names(icu::TimeZoneNames::createInstance(root, status));
  status = U_ZERO_ERROR;
  const std::unique_ptr<icu::StringEnumeration> systems(icu::NumberingSystem::getAvailableNames(status));
  status = U_ZERO_ERROR;
  const std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(*icu::TimeZone::getGMT(), root, status));
  status = U_ZERO_ERROR;
  const std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(root, status));
}

}  // namespace velto::i18n::icu_memory
