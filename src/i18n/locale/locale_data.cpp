/*
 * Opens ICU locale bundles and classifies each open by the status ICU returns, so that data from
 * the process's default locale is recognized and replaced with root's.
 */
#include "i18n/locale/locale_data.h"

namespace velto::i18n::locale {

namespace {

Bundle open_bundle(const char* locale_name, LocaleData& data) {
  UErrorCode status = U_ZERO_ERROR;
  Bundle bundle(ures_open(nullptr, locale_name, &status));
  // The default-locale status is a warning, which U_SUCCESS also accepts, so it must be tested
  // first or it would pass as Own.
  data = status == U_USING_DEFAULT_WARNING ? LocaleData::DefaultOnly
         : U_SUCCESS(status)               ? LocaleData::Own
                                           : LocaleData::Unopened;
  if (data == LocaleData::Unopened) bundle.reset();
  return bundle;
}

}  // namespace

LocaleData locale_data_of(const char* locale_name) {
  LocaleData data;
  open_bundle(locale_name, data);
  return data;
}

Bundle open_locale_data(const char* locale_name) {
  LocaleData data;
  Bundle bundle = open_bundle(locale_name, data);
  if (data != LocaleData::DefaultOnly) return bundle;
  // The root locale's name is the empty one.
  return open_bundle("", data);
}

}  // namespace velto::i18n::locale
