/*
 * Formats numbers, percentages, currency amounts, relative days and unit values from decimal text,
 * with formatters kept by locale text and settings. The five methods share one path: lease a
 * cache, look up the profile, check the currency or unit argument if there is one, find the entry
 * or have keep_first build it, then parse the value, adjust it and render it. The checks given to
 * keep_first make a first call report a bad value before a formatter failure; the value they parse
 * is dropped and parsed again afterwards. Entries belong to the leased cache, so the lease must
 * last until the text is made.
 */
#include "i18n/value_format/number_values.h"

#include <unicode/plurrule.h>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "i18n/icu/icu_memory.h"
#include "i18n/number/currency.h"
#include "i18n/number/format_errors.h"
#include "i18n/number/number_format.h"
#include "i18n/number/percent.h"
#include "i18n/number/placeholder.h"
#include "i18n/number/plural.h"
#include "i18n/number/profile_lookup.h"
#include "i18n/number/relative_time.h"
#include "i18n/temporal/temporal_formatter.h"
#include "i18n/value_format/formatter_cache.h"
#include "i18n/value_format/plural_memo.h"
#include "i18n/value_format/unit_patterns.h"
#include "json/quoted_form.h"
#include "platform/object_pool.h"

namespace velto::i18n::value_format {

namespace {

// Tests the form only: "USD" passes, "usd" and "US" do not, and three capitals that name no
// currency would pass as well. remembered_currency_fraction reads three characters without looking
// at the size, so this test has to come first.
bool is_currency_code(std::string_view code) {
  if (code.size() != 3) return false;
  for (const char c : code) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

// Also a test of form: "square-meter" passes, while "Meter", "fluid_ounce" and the empty string do
// not. Whether the unit has patterns is left to find_unit_patterns, whose empty result becomes an
// error.
bool is_unit_id(std::string_view id) {
  if (id.empty()) return false;
  for (const char c : id) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

}  // namespace

namespace {

// The numbering system is kept beside the formatter because the percent sign is settled after
// rendering, and a call that finds the entry does not build the number symbols again.
struct PercentEntry {
  number::PercentFormatter formatter;
  std::string numbering_system;
};

struct CurrencyEntry {
  number::CurrencyFormatter formatter;
};

// The memo's keys carry no locale, so it must stay with the plural rules of its own entry; sharing
// one between entries would mix up the categories of different languages.
struct RelativeTimeEntry {
  number::RelativeTimeFormatter formatter;
  PluralMemo plurals;
};

// Holds what one unit needs at one width: the number data, the cardinal rules that pick a
// category, and the patterns by category. `plurals` remembers what `rules` chose, so replacing the
// rules would mean emptying it.
struct UnitEntry {
  number::DecimalFormatData number;
  std::unique_ptr<icu::PluralRules> rules;
  std::map<std::string, std::string> patterns;
  PluralMemo plurals;
};

// The pattern of the category, else the "other" one (always present).
const std::string& pattern_of(const std::map<std::string, std::string>& patterns, const std::string& category) {
  auto it = patterns.find(category);
  if (it == patterns.end()) it = patterns.find("other");
  return it->second;
}

struct NumberEntry {
  number::DecimalFormatData data;
};

// The fraction data of a currency code (three capital letters), remembered
// between calls: the library opens its supplemental data on every lookup.
// The data never changes, so a remembered entry is what a lookup gives
// (forgotten after an allocation of the library failed: it may have been
// read then).
struct CurrencyFractions {
  std::unordered_map<std::uint32_t, number::CurrencyFraction> by_code;
  icu_memory::FailureEpoch epoch;
};

// Needs a code of at least three characters, which the currency method has checked by then. It
// returns a copy, so the result stays good once the lease is handed back or the map is emptied.
number::CurrencyFraction remembered_currency_fraction(std::string_view code) {
  auto lease = platform::shared_pool<CurrencyFractions>().take();
  auto& known = lease->by_code;
  if (lease->epoch.moved()) known.clear();
  // Packs the three letters into one integer, first letter highest: "USD" is 0x55, 0x53, 0x44 and
  // becomes 0x555344. Different codes cannot collide, since each letter has a byte to itself. The
  // casts to unsigned char keep a negative char from spreading into the upper bits.
  const std::uint32_t key = (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 16) |
                            (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8) |
                            static_cast<unsigned char>(code[2]);
  const auto it = known.find(key);
  if (it != known.end()) return it->second;
  // Bounds the map. Emptying it costs only new lookups, as callers hold copies and not references
  // into it.
  if (known.size() >= 1024) known.clear();
  return known.emplace(key, number::currency_fraction(code)).first->second;
}

// Part of the unit cache key, so the tags must differ by width: a shared tag would hand long
// patterns to a narrow profile.
std::string_view width_tag(UnitWidth width) {
  switch (width) {
    case UnitWidth::Long: return "long-";
    case UnitWidth::Short: return "short-";
    case UnitWidth::Narrow: return "narrow-";
  }
  return "long-";
}

// A first call for a locale text, whose formatter is not yet kept: the
// locale, then `check` (the method's checks that come before the formatter,
// the value's among them, in a fresh call's order), then `build` and the
// keeping of what it built. Out of line: the calls after it find the
// formatter, and their path stays short.
template <class Entry, class Check, class Build>
[[gnu::noinline]] I18nResult<Entry*> keep_first(FormatterCache<Entry>& cache, const CacheKey& key,
                                                std::string_view locale_text, Check check, Build build) {
  auto locale = number::parse_format_locale(locale_text);
  if (!locale) return std::move(locale.error());
  if (auto error = check(locale.value())) return std::move(*error);
  // A failed build keeps nothing, so the next call tries again. Only an entry whose locale text
  // parsed reaches insert, which lets later calls skip parsing the locale.
  I18nResult<std::unique_ptr<Entry>> made = build(locale.value());
  if (!made) return std::move(made.error());
  return cache.insert(key, std::move(made.value()));
}

// The error of a value that does not parse, if it does not.
std::optional<I18nError> value_error(std::string_view value_text) {
  auto value = number::parse_format_value(value_text);
  if (!value) return std::move(value.error());
  return std::nullopt;
}

// A percent profile's value is a ratio: scaled here to a percentage.
std::optional<I18nError> scale_to_percent(decimal::Decimal& value) {
  // Changes `value` in place: 0.125 becomes 12.5.
  if (number::scale_ratio_to_percent(value)) return std::nullopt;
  return I18nError::make(I18nErrorCode::PercentValue, "percent ratio is too large to multiply by 100");
}

// A currency amount is rounded here to the currency's digits.
std::optional<I18nError> round_to_currency(decimal::Decimal& value, std::string_view value_text,
                                           std::string_view currency) {
  const auto fraction = remembered_currency_fraction(currency);
  // A currency with a rounding increment is refused outright; going on would round to digits alone
  // and ignore the increment.
  if (fraction.rounding != 0) {
    std::string message = "currency ";
    json::append_quoted_form(message, currency);
    message += " requires rounding increment ";
    message += std::to_string(fraction.rounding);
    message += ", which is not checked yet";
    return I18nError::make(I18nErrorCode::CurrencyRoundingUnratified, std::move(message));
  }
  // With two digits, 12.345 becomes 12.35 and -12.345 becomes -12.35, as halves go away from zero.
  // A false result is reported as a limit error, made from the typed text.
  if (!value.round_half_away(fraction.digits)) {
    return number::number_value_error(value_text, decimal::ParseError::limit);
  }
  return std::nullopt;
}

// The methods themselves; each public one runs its own as one use of the
// locale library (i18n/icu/icu_memory.h).
namespace unguarded {

I18nResult<std::string> format_number_value(const ProfileMap<NumberProfile>& profiles, std::string_view locale_text,
                                            std::string_view profile_name, std::string_view value_text) {
  // Held until the method returns, because `entry` points into this cache.
  auto cache_lease = platform::shared_pool<FormatterCache<NumberEntry>>().take();
  auto profile = number::lookup_format_profile(profiles, "number", profile_name);
  if (!profile) return std::move(profile.error());
  // The profile's name and settings are left out of the key, so number profiles share one entry
  // per locale text.
  const CacheKey key("number", locale_text);
  NumberEntry* entry = cache_lease->find(key);
  if (entry == nullptr) {
    auto kept = keep_first(
        *cache_lease, key, locale_text, [&](const locale::LocaleId&) { return value_error(value_text); },
        [&](const locale::LocaleId& locale) -> I18nResult<std::unique_ptr<NumberEntry>> {
          auto data = number::build_decimal_format(locale, "number", profile_name);
          if (!data) return std::move(data.error());
          return std::make_unique<NumberEntry>(NumberEntry{std::move(data.value())});
        });
    if (!kept) return std::move(kept.error());
    entry = kept.value();
  }
  // Runs on a hit and on a miss alike: on a hit nothing has looked at the value yet.
  auto value = number::parse_format_value(value_text);
  if (!value) return std::move(value.error());
  return entry->data.format(value.value());
}

I18nResult<std::string> format_percent_with_profile(const ProfileMap<PercentProfile>& profiles,
                                                    std::string_view locale_text, std::string_view profile_name,
                                                    std::string_view value_text) {
  auto cache_lease = platform::shared_pool<FormatterCache<PercentEntry>>().take();
  auto profile = number::lookup_format_profile(profiles, "percent", profile_name);
  if (!profile) return std::move(profile.error());
  const CacheKey key("percent", locale_text);
  PercentEntry* entry = cache_lease->find(key);
  if (entry == nullptr) {
    // Filled by the check and moved into the entry by the build. This works because keep_first
    // runs the check to its end before the build.
    std::string numbering_system;
    auto kept = keep_first(
        *cache_lease, key, locale_text,
        [&](const locale::LocaleId& locale) -> std::optional<I18nError> {
          // The symbols are built before the value is parsed, so a failure to build them is the
          // one reported when both are wrong.
          auto symbols = number::build_number_formatter(locale, profile_name);
          if (!symbols) return std::move(symbols.error());
          numbering_system = std::move(symbols.value().numbering_system);
          auto value = number::parse_format_value(value_text);
          if (!value) return std::move(value.error());
          return scale_to_percent(value.value());
        },
        [&](const locale::LocaleId& locale) -> I18nResult<std::unique_ptr<PercentEntry>> {
          auto formatter = number::build_percent_formatter(locale, number::SignDisplay::standard);
          if (!formatter.formatter) return number::wrap_format_data_error("percent", profile_name, formatter.error);
          return std::make_unique<PercentEntry>(
              PercentEntry{std::move(*formatter.formatter), std::move(numbering_system)});
        });
    if (!kept) return std::move(kept.error());
    entry = kept.value();
  }
  auto value = number::parse_format_value(value_text);
  if (!value) return std::move(value.error());
  // The value parsed above is still the ratio, since the scaling in the first-call check worked on
  // another copy. Without this step 0.125 would come out as 0.125 percent and not 12.5.
  if (auto error = scale_to_percent(value.value())) return std::move(*error);
  return number::localize_percent_sign(number::render_percent_text(entry->formatter, value.value()),
                                       entry->numbering_system);
}

I18nResult<std::string> format_currency_with_profile(const ProfileMap<EmptyProfile>& profiles,
                                                     std::string_view locale_text, std::string_view profile_name,
                                                     std::string_view value_text, std::string_view currency) {
  auto cache_lease = platform::shared_pool<FormatterCache<CurrencyEntry>>().take();
  auto profile = number::lookup_format_profile(profiles, "currency", profile_name);
  if (!profile) return std::move(profile.error());
  // This stands before the cache lookup, so a malformed code never becomes part of a key and is
  // reported even when the locale is bad too.
  if (!is_currency_code(currency)) {
    std::string message = "currency code must be exactly three uppercase ASCII letters; got ";
    json::append_quoted_form(message, currency);
    return I18nError::make(I18nErrorCode::CurrencyCode, std::move(message));
  }
  // The currency is in the key because the formatter is built for it: the same locale text has
  // separate entries for "USD" and "EUR".
  const CacheKey key("currency", locale_text, {currency});
  CurrencyEntry* entry = cache_lease->find(key);
  if (entry == nullptr) {
    auto kept = keep_first(
        *cache_lease, key, locale_text,
        [&](const locale::LocaleId&) -> std::optional<I18nError> {
          auto value = number::parse_format_value(value_text);
          if (!value) return std::move(value.error());
          // Rounding belongs to the first-call check so that an amount or currency it refuses is
          // reported before a formatter failure.
          return round_to_currency(value.value(), value_text, currency);
        },
        [&](const locale::LocaleId& locale) -> I18nResult<std::unique_ptr<CurrencyEntry>> {
          auto formatter = number::build_currency_formatter(locale, currency);
          if (!formatter.formatter) return number::wrap_format_data_error("currency", profile_name, formatter.error);
          return std::make_unique<CurrencyEntry>(CurrencyEntry{std::move(*formatter.formatter)});
        });
    if (!kept) return std::move(kept.error());
    entry = kept.value();
  }
  auto value = number::parse_format_value(value_text);
  if (!value) return std::move(value.error());
  if (auto error = round_to_currency(value.value(), value_text, currency)) return std::move(*error);
  return number::render_currency_text(entry->formatter, value.value());
}

I18nResult<std::string> format_relative_time_with_profile(const ProfileMap<RelativeTimeProfile>& profiles,
                                                          std::string_view locale_text, std::string_view profile_name,
                                                          std::string_view value_text, std::string_view unit) {
  auto cache_lease = platform::shared_pool<FormatterCache<RelativeTimeEntry>>().take();
  auto profile = number::lookup_format_profile(profiles, "relative_time", profile_name);
  if (!profile) return std::move(profile.error());
  // Only days are handled, and the unit is tested before the locale and the value. It needs no
  // place in the key, as it has one possible value past this point.
  if (unit != "day") {
    std::string message = "relative-time profile ";
    json::append_quoted_form(message, profile_name);
    message += " requires unit 'day'; got ";
    json::append_quoted_form(message, unit);
    return I18nError::make(I18nErrorCode::RelativeTimeUnit, std::move(message));
  }
  const CacheKey key("relative_time", locale_text);
  RelativeTimeEntry* entry = cache_lease->find(key);
  if (entry == nullptr) {
    auto kept = keep_first(
        *cache_lease, key, locale_text, [&](const locale::LocaleId&) { return value_error(value_text); },
        [&](const locale::LocaleId& locale) -> I18nResult<std::unique_ptr<RelativeTimeEntry>> {
          auto formatter = number::build_relative_time_formatter(locale);
          if (!formatter.formatter) {
            return number::wrap_format_data_error("relative_time", profile_name, formatter.error);
          }
          return std::make_unique<RelativeTimeEntry>(RelativeTimeEntry{std::move(*formatter.formatter), {}});
        });
    if (!kept) return std::move(kept.error());
    entry = kept.value();
  }
  auto value = number::parse_format_value(value_text);
  if (!value) return std::move(value.error());
  // The past patterns for a minus sign (-0 too), chosen by the plural
  // category of the value without its sign.
  const bool negative = value.value().is_negative();
  // For "-3" the magnitude is 3: it picks the plural category and is written without a sign, as
  // the past pattern already tells the direction. In English this gives a text such as "3 days
  // ago", and "-0" gives "0 days ago".
  decimal::Decimal magnitude = value.value();
  magnitude.set_sign(decimal::Sign::none);
  const auto& f = entry->formatter;
  const std::string& pattern =
      pattern_of(negative ? f.past : f.future, entry->plurals.category(*f.plural_rules, magnitude));
  return number::fill_placeholder(pattern, f.number.renderer.unsigned_text(magnitude));
}

I18nResult<std::string> format_unit_with_profile(const ProfileMap<UnitProfile>& profiles, std::string_view locale_text,
                                                 std::string_view profile_name, std::string_view value_text,
                                                 std::string_view unit) {
  auto cache_lease = platform::shared_pool<FormatterCache<UnitEntry>>().take();
  auto profile = number::lookup_format_profile(profiles, "unit", profile_name);
  if (!profile) return std::move(profile.error());
  if (!is_unit_id(unit)) {
    std::string message = "unit ID ";
    json::append_quoted_form(message, unit);
    message += " must use lowercase ASCII letters, digits, and '-'";
    return I18nError::make(I18nErrorCode::UnitId, std::move(message));
  }
  const UnitWidth width = profile.value()->width;
  // Width and unit are both in the key since both select the patterns; two profiles of the same
  // width share an entry for "meter".
  const CacheKey key("unit", locale_text, {width_tag(width), unit});
  UnitEntry* entry = cache_lease->find(key);
  if (entry == nullptr) {
    auto kept = keep_first(
        *cache_lease, key, locale_text, [&](const locale::LocaleId&) { return value_error(value_text); },
        [&](const locale::LocaleId& locale) -> I18nResult<std::unique_ptr<UnitEntry>> {
          auto fail = [&](std::string_view failure) {
            return number::wrap_format_data_error("unit", profile_name, failure);
          };
          auto number_data = number::load_decimal_format(locale);
          if (!number_data.data) return fail(number_data.error);
          UErrorCode status = U_ZERO_ERROR;
          const icu::Locale data_locale = temporal::temporal_library_locale(locale, status);
          if (U_FAILURE(status)) return fail(u_errorName(status));
          std::unique_ptr<icu::PluralRules> rules(
              icu::PluralRules::forLocale(data_locale, UPLURAL_TYPE_CARDINAL, status));
          // Status and pointer are both tested. A null with a success status would have no useful
          // error name, so it is reported as U_MISSING_RESOURCE_ERROR.
          if (U_FAILURE(status) || !rules) {
            return fail(u_errorName(U_FAILURE(status) ? status : U_MISSING_RESOURCE_ERROR));
          }
          auto patterns = find_unit_patterns(data_locale, width, unit);
          if (!patterns) return fail(u_errorName(U_MISSING_RESOURCE_ERROR));
          return std::make_unique<UnitEntry>(
              UnitEntry{std::move(*number_data.data), std::move(rules), std::move(*patterns), {}});
        });
    if (!kept) return std::move(kept.error());
    entry = kept.value();
  }
  auto value = number::parse_format_value(value_text);
  if (!value) return std::move(value.error());
  // The whole value, sign included, goes into the category choice and the text, unlike relative
  // time, where the sign is taken off first. In English "-5" takes the "other" pattern and gives a
  // text such as "-5 meters".
  const std::string& pattern = pattern_of(entry->patterns, entry->plurals.category(*entry->rules, value.value()));
  return number::fill_placeholder(pattern, entry->number.format(value.value()));
}

}  // namespace unguarded
}  // namespace

I18nResult<std::string> format_number_value(const ProfileMap<NumberProfile>& profiles, std::string_view locale_text,
                                            std::string_view profile_name, std::string_view value_text) {
  // The whole body runs inside the guard, so the cache lease is also taken and given back there.
  return icu_memory::use_library([&]() __attribute__((always_inline)) {
    return unguarded::format_number_value(profiles, locale_text, profile_name, value_text);
  });
}

I18nResult<std::string> format_percent_with_profile(const ProfileMap<PercentProfile>& profiles,
                                                    std::string_view locale_text, std::string_view profile_name,
                                                    std::string_view value_text) {
  return icu_memory::use_library([&]() __attribute__((always_inline)) {
    return unguarded::format_percent_with_profile(profiles, locale_text, profile_name, value_text);
  });
}

I18nResult<std::string> format_currency_with_profile(const ProfileMap<EmptyProfile>& profiles,
                                                     std::string_view locale_text, std::string_view profile_name,
                                                     std::string_view value_text, std::string_view currency) {
  // The `unguarded::` qualifier matters: without it the name would find this same public function,
  // which would call itself without end.
  return icu_memory::use_library([&]() __attribute__((always_inline)) {
    return unguarded::format_currency_with_profile(profiles, locale_text, profile_name, value_text, currency);
  });
}

I18nResult<std::string> format_relative_time_with_profile(const ProfileMap<RelativeTimeProfile>& profiles,
                                                          std::string_view locale_text, std::string_view profile_name,
                                                          std::string_view value_text, std::string_view unit) {
  return icu_memory::use_library([&]() __attribute__((always_inline)) {
    return unguarded::format_relative_time_with_profile(profiles, locale_text, profile_name, value_text, unit);
  });
}

I18nResult<std::string> format_unit_with_profile(const ProfileMap<UnitProfile>& profiles, std::string_view locale_text,
                                                 std::string_view profile_name, std::string_view value_text,
                                                 std::string_view unit) {
  // The result owns its text, so nothing in it depends on the cache entry once the guard has
  // ended.
  return icu_memory::use_library([&]() __attribute__((always_inline)) {
    return unguarded::format_unit_with_profile(profiles, locale_text, profile_name, value_text, unit);
  });
}

}  // namespace velto::i18n::value_format
