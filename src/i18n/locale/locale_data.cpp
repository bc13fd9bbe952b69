#include "i18n/locale/locale_data.h"

namespace velto::i18n::locale {

LocaleData locale_data_of(const char* locale_name) {
  UErrorCode status = U_ZERO_ERROR;
  const Bundle bundle(ures_open(nullptr, locale_name, &status));
  if (status == U_USING_DEFAULT_WARNING) return LocaleData::DefaultOnly;
  return U_SUCCESS(status) ? LocaleData::Own : LocaleData::Unopened;
}

}  // namespace velto::i18n::locale
