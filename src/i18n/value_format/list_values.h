#pragma once
// Lists joined with the locale's list patterns by a named list profile.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/error/i18n_error.h"
#include "i18n/registry/format_registry.h"
#include "i18n/value_format/list_patterns.h"

namespace velto::i18n::value_format {

// A joined list: the pieces it is made of (views into the items and the
// kept patterns), or, where the library joined it, the whole text in
// `text` and no pieces.
struct ListText {
  TextPieces pieces;
  std::string text;
};

// Profile ("list"), locale, then the "and" or "or" patterns of the
// profile's width, found along the locale's fallback chain down to root.
// Items go in as they are: no escaping, no isolation; no items give "".
I18nResult<std::string> format_list_with_profile(const ProfileMap<ListProfile>& profiles, std::string_view locale_text,
                                                 std::string_view profile_name,
                                                 std::span<const std::string_view> values);

// The same into `out`, for callers that build the text themselves; the
// pieces stay valid while the items do and the calling thread makes no
// other list call.
std::optional<I18nError> format_list_into(const ProfileMap<ListProfile>& profiles, std::string_view locale_text,
                                          std::string_view profile_name, std::span<const std::string_view> values,
                                          ListText& out);

}  // namespace velto::i18n::value_format
