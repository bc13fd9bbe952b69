/*
 * Joins a list of strings into one text with a locale's list patterns, as a named list profile
 * asks. A call looks up the profile, finds or builds the formatters in the cache leased by the
 * caller's ListText, then tries the joiner and falls back on the library formatter. The joiner
 * leaves its result as pieces and the library as text, so a caller has to read both. The ListText
 * must outlive its pieces, since its lease keeps the patterns they view.
 */
#include "i18n/value_format/list_values.h"

#include <memory>

#include "i18n/icu/icu_memory.h"
#include "i18n/number/format_errors.h"
#include "i18n/number/profile_lookup.h"
#include "i18n/temporal/temporal_formatter.h"
#include "i18n/value_format/formatter_cache.h"
#include "i18n/value_format/list_patterns.h"

namespace velto::i18n::value_format {

namespace {

UListFormatterType list_type(ListKind kind) { return kind == ListKind::Or ? ULISTFMT_TYPE_OR : ULISTFMT_TYPE_AND; }

UListFormatterWidth list_width(ListLength length) {
  switch (length) {
    case ListLength::Wide: return ULISTFMT_WIDTH_WIDE;
    case ListLength::Short: return ULISTFMT_WIDTH_SHORT;
    case ListLength::Narrow: return ULISTFMT_WIDTH_NARROW;
  }
  return ULISTFMT_WIDTH_WIDE;
}

// The style passed to ListJoiner::build. It has to agree with list_type and list_width, since one
// cache entry holds both formatters: Or with Short gives "or-short" here and ULISTFMT_TYPE_OR with
// ULISTFMT_WIDTH_SHORT there.
const char* list_style(ListKind kind, ListLength length) {
  const bool either = kind == ListKind::Or;
  switch (length) {
    case ListLength::Wide: return either ? "or" : "standard";
    case ListLength::Short: return either ? "or-short" : "standard-short";
    case ListLength::Narrow: return either ? "or-narrow" : "standard-narrow";
  }
  return "standard";
}

// The methods themselves; each public one runs its own as one use of the
// locale library (i18n/icu/icu_memory.h), inlined there so that the guard
// adds no call.
namespace unguarded {

[[gnu::always_inline]] inline std::optional<I18nError> format_list_into(const ProfileMap<ListProfile>& profiles,
                                                                        std::string_view locale_text,
                                                                        std::string_view profile_name,
                                                                        std::span<const std::string_view> values,
                                                                        ListText& out) {
  auto profile = number::lookup_format_profile(profiles, "list", profile_name);
  if (!profile) return std::move(profile.error());
  FormatterCache<ListEntry>& cache = *out.formatters;
  const std::string_view kind = profile.value()->kind == ListKind::Or ? "or-" : "and-";
  // The key holds what the profile sets, not its name, so two profiles with the same kind and
  // length share one entry. The locale text goes in unparsed: a hit means this very text parsed
  // before, which is why parsing happens only on a miss.
  const CacheKey key("list", locale_text, {kind, json_name(profile.value()->length)});
  ListEntry* entry = cache.find(key);
  if (entry == nullptr) {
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
    auto fresh = std::make_unique<ListEntry>();
    // The order matters: the joiner is built from the library formatter before ownership of that
    // formatter moves into the entry.
    fresh->joiner = ListJoiner::build(loc, list_style(profile.value()->kind, profile.value()->length), *made);
    fresh->library = std::move(made);
    entry = cache.insert(key, std::move(fresh));
  }
  // Tested only after the profile and the locale, so an empty list still reports an unknown
  // profile or a bad locale.
  if (values.empty()) return std::nullopt;
  // Without a joiner, or when join returns false, the same items go to the library below.
  if (entry->joiner && entry->joiner->join(values, out.pieces)) return std::nullopt;
  std::vector<icu::UnicodeString> items;
  items.reserve(values.size());
  for (const auto v : values) {
    items.push_back(icu::UnicodeString::fromUTF8(icu::StringPiece(v.data(), static_cast<int32_t>(v.size()))));
  }
  icu::UnicodeString joined;
  UErrorCode status = U_ZERO_ERROR;
  entry->library->format(items.data(), static_cast<int32_t>(items.size()), joined, status);
  if (U_FAILURE(status)) return number::wrap_format_data_error("list", profile_name, u_errorName(status));
  // toUTF8String appends, so `out.text` is expected to be empty on entry.
  joined.toUTF8String(out.text);
  return std::nullopt;
}

}  // namespace unguarded
}  // namespace

std::optional<I18nError> format_list_into(const ProfileMap<ListProfile>& profiles, std::string_view locale_text,
                                          std::string_view profile_name, std::span<const std::string_view> values,
                                          ListText& out) {
  return icu_memory::use_library([&]() __attribute__((always_inline)) {
    return unguarded::format_list_into(profiles, locale_text, profile_name, values, out);
  });
}

I18nResult<std::string> format_list_with_profile(const ProfileMap<ListProfile>& profiles, std::string_view locale_text,
                                                 std::string_view profile_name,
                                                 std::span<const std::string_view> values) {
  ListText joined;
  if (auto error = format_list_into(profiles, locale_text, profile_name, values, joined)) return std::move(*error);
  // Copies the viewed pieces into owned text before `joined` and its lease go away. When the
  // library did the joining there are no pieces and the text is already whole.
  for (const auto piece : joined.pieces.view()) joined.text.append(piece);
  return std::move(joined.text);
}

}  // namespace velto::i18n::value_format
