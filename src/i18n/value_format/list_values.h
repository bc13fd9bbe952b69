#pragma once
// Lists joined with the locale's list patterns by a named list profile.

#include <unicode/listformatter.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/error/i18n_error.h"
#include "i18n/registry/format_registry.h"
#include "i18n/value_format/formatter_cache.h"
#include "i18n/value_format/list_patterns.h"
#include "platform/object_pool.h"

namespace velto::i18n::value_format {

// The formatters kept for one locale text and list profile.
struct ListEntry {
  std::unique_ptr<icu::ListFormatter> library;
  std::unique_ptr<ListJoiner> joiner;  // null when the library joins every list
};

// A joined list: the pieces it is made of (views into the items and the
// kept patterns), or, where the library joined it, the whole text in
// `text` and no pieces. It holds kept formatters for as long as it lives
// (taken as it is made, which may throw std::bad_alloc): no other caller
// can drop the patterns its pieces view.
struct ListText {
  TextPieces pieces;
  std::string text;
  platform::ObjectPool<FormatterCache<ListEntry>>::Lease formatters =
      platform::shared_pool<FormatterCache<ListEntry>>().take();
};

// Profile ("list"), locale, then the "and" or "or" patterns of the
// profile's width, found along the locale's fallback chain down to root.
// Items go in as they are: no escaping, no isolation; no items give "".
I18nResult<std::string> format_list_with_profile(const ProfileMap<ListProfile>& profiles, std::string_view locale_text,
                                                 std::string_view profile_name,
                                                 std::span<const std::string_view> values);

// The same into `out`, for callers that build the text themselves; the
// pieces stay valid while the items and `out` do.
std::optional<I18nError> format_list_into(const ProfileMap<ListProfile>& profiles, std::string_view locale_text,
                                          std::string_view profile_name, std::span<const std::string_view> values,
                                          ListText& out);

}  // namespace velto::i18n::value_format
