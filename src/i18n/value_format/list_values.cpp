#include "i18n/value_format/list_values.h"

#include <unicode/listformatter.h>

#include <memory>

#include "i18n/number/format_errors.h"
#include "i18n/number/profile_lookup.h"
#include "i18n/temporal/temporal_formatter.h"
#include "i18n/value_format/formatter_cache.h"

namespace velto::i18n::value_format {

namespace {

UListFormatterType list_type(ListKind kind) {
  return kind == ListKind::Or ? ULISTFMT_TYPE_OR : ULISTFMT_TYPE_AND;
}

UListFormatterWidth list_width(ListLength length) {
  switch (length) {
    case ListLength::Wide: return ULISTFMT_WIDTH_WIDE;
    case ListLength::Short: return ULISTFMT_WIDTH_SHORT;
    case ListLength::Narrow: return ULISTFMT_WIDTH_NARROW;
  }
  return ULISTFMT_WIDTH_WIDE;
}

}  // namespace

I18nResult<std::string> format_list_with_profile(const ProfileMap<ListProfile>& profiles,
                                                 std::string_view locale_text, std::string_view profile_name,
                                                 const std::vector<std::string_view>& values) {
  auto profile = number::lookup_format_profile(profiles, "list", profile_name);
  if (!profile) return std::move(profile.error());
  thread_local FormatterCache<icu::ListFormatter> cache;
  std::string extra(profile.value()->kind == ListKind::Or ? "or-" : "and-");
  extra += json_name(profile.value()->length);
  const std::string key = cache_key("list", locale_text, extra);
  icu::ListFormatter* formatter = cache.find(key);
  if (formatter == nullptr) {
    auto locale = number::parse_format_locale(locale_text);
    if (!locale) return std::move(locale.error());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc = temporal::temporal_library_locale(locale.value(), status);
    std::unique_ptr<icu::ListFormatter> made;
    if (U_SUCCESS(status)) {
      made.reset(icu::ListFormatter::createInstance(loc, list_type(profile.value()->kind),
                                                    list_width(profile.value()->length), status));
    }
    if (U_FAILURE(status) || !made) {
      return number::wrap_format_data_error("list", profile_name,
                                            u_errorName(U_FAILURE(status) ? status : U_MEMORY_ALLOCATION_ERROR));
    }
    formatter = cache.insert(key, std::move(made));
  }
  if (values.empty()) return std::string();
  std::vector<icu::UnicodeString> items;
  items.reserve(values.size());
  for (const auto v : values) {
    items.push_back(icu::UnicodeString::fromUTF8(icu::StringPiece(v.data(), static_cast<int32_t>(v.size()))));
  }
  icu::UnicodeString joined;
  UErrorCode status = U_ZERO_ERROR;
  formatter->format(items.data(), static_cast<int32_t>(items.size()), joined, status);
  if (U_FAILURE(status)) return number::wrap_format_data_error("list", profile_name, u_errorName(status));
  std::string out;
  joined.toUTF8String(out);
  return out;
}

}  // namespace velto::i18n::value_format
