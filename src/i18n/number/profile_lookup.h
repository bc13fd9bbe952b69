#pragma once
// Lookup of a named format profile: exact, case-sensitive byte comparison.

#include <string>
#include <string_view>

#include "i18n/error/i18n_error.h"
#include "i18n/number/format_errors.h"
#include "i18n/registry/format_registry.h"

namespace velto::i18n::number {

// The profile stored under exactly `name`, or I18N_FORMAT_PROFILE_UNKNOWN
// with the kind label ("number", "percent", "date", ...).
template <class Profile>
I18nResult<const Profile*> lookup_format_profile(const ProfileMap<Profile>& profiles, std::string_view kind,
                                                 std::string_view name) {
  const auto it = profiles.find(name);
  if (it == profiles.end()) return unknown_profile_error(kind, name);
  return &it->second;
}

inline I18nResult<const NumberProfile*> lookup_number_profile(const FormatRegistrySpec& r, std::string_view name) {
  return lookup_format_profile(r.number, "number", name);
}
inline I18nResult<const PercentProfile*> lookup_percent_profile(const FormatRegistrySpec& r, std::string_view name) {
  return lookup_format_profile(r.percent, "percent", name);
}

}  // namespace velto::i18n::number
