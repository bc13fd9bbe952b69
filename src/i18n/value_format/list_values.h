#pragma once
// Lists joined with the locale's list patterns by a named list profile.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/error/i18n_error.h"
#include "i18n/registry/format_registry.h"

namespace velto::i18n::value_format {

// Profile ("list"), locale, then the "and" or "or" patterns of the
// profile's width, found along the locale's fallback chain down to root.
// Items go in as they are: no escaping, no isolation; no items give "".
I18nResult<std::string> format_list_with_profile(const ProfileMap<ListProfile>& profiles,
                                                 std::string_view locale_text, std::string_view profile_name,
                                                 std::span<const std::string_view> values);

}  // namespace velto::i18n::value_format
