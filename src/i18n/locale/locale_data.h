// Owned handles to the library's resource bundles, and whether the locale
// data has anything for a locale short of the process's default.
#pragma once

#include <unicode/ures.h>

#include <cstdint>
#include <memory>

namespace velto::i18n::locale {

struct BundleCloser {
  void operator()(UResourceBundle* bundle) const { ures_close(bundle); }
};
using Bundle = std::unique_ptr<UResourceBundle, BundleCloser>;

// For a language it has no data for, the library opens the process's default
// locale (taken from LANG/LC_ALL) instead of root; output must not depend on
// the environment, so callers take root when they get DefaultOnly.
enum class LocaleData : std::uint8_t {
  Own,          // the locale's data or a parent's
  DefaultOnly,  // only the process's default locale
  Unopened,     // the library could not open any
};

// How the library opens the data of `locale_name`, a library locale name.
LocaleData locale_data_of(const char* locale_name);

// The bundle of `locale_name`'s data (its own or a parent's), root's where
// the library would open only the process's default; null when it can open
// none.
Bundle open_locale_data(const char* locale_name);

}  // namespace velto::i18n::locale
