#include "i18n/value_format/time_zones.h"

#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/tzfmt.h>
#include <unicode/tznames.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "i18n/icu/icu_memory.h"
#include "json/quoted_form.h"
#include "platform/object_pool.h"
#include "text/ascii.h"

namespace velto::i18n::value_format {

namespace {

// Instants beyond the library's calendar range name zones as at its edge.
constexpr double kMinMillis = -184303902528000000.0;
constexpr double kMaxMillis = 183882168921600000.0;

struct ZoneIndex {
  std::vector<std::pair<std::string, std::string>> entries;  // lower-case id -> canonical id, sorted
};

ZoneIndex build_index() {
  ZoneIndex index;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::StringEnumeration> ids(
      icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_ANY, nullptr, nullptr, status));
  if (U_FAILURE(status) || !ids) return index;
  while (const icu::UnicodeString* id = ids->snext(status)) {
    if (U_FAILURE(status)) break;
    icu::UnicodeString canonical;
    UBool system = false;
    UErrorCode s = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(*id, canonical, system, s);
    if (U_FAILURE(s) || !system || canonical.isEmpty()) continue;
    std::string key;
    std::string value;
    id->toUTF8String(key);
    canonical.toUTF8String(value);
    if (value == "Etc/Unknown") continue;
    index.entries.emplace_back(ascii::to_lower(key), std::move(value));
  }
  std::sort(index.entries.begin(), index.entries.end());
  index.entries.erase(std::unique(index.entries.begin(), index.entries.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      index.entries.end());
  return index;
}

const ZoneIndex& zone_index() {
  // Built once, as one use of the library: an index built while memory ran
  // out would lack zones for good, so none is kept then (std::bad_alloc,
  // and the next call builds it again).
  static const ZoneIndex index = icu_memory::use_library(build_index);
  return index;
}

// UTC, GMT and the whole-hour Etc/GMT zones: their own offset or none.
bool is_fixed_offset_zone(std::string_view id) {
  if (id == "Etc/UTC" || id == "Etc/GMT" || id == "Etc/UCT" || id == "Etc/Universal" || id == "Etc/Zulu" ||
      id == "Etc/Greenwich") {
    return true;
  }
  return id.size() > 7 && id.substr(0, 7) == "Etc/GMT" && (id[7] == '+' || id[7] == '-');
}

// The library's zones by canonical id, kept between calls (building one
// reads its rules from the data each time). The ids are those of our index,
// so a map stays small. Emptied after an allocation of the library failed:
// a zone made then may be the unknown zone.
struct LibraryZones {
  std::unordered_map<std::string, std::unique_ptr<icu::TimeZone>> by_id;
  icu_memory::FailureEpoch epoch;
};

const icu::TimeZone* library_zone(LibraryZones& library, std::string_view canonical_id, const icu::UnicodeString& id) {
  auto& zones = library.by_id;
  if (library.epoch.moved()) zones.clear();
  std::string key(canonical_id);
  auto it = zones.find(key);
  if (it == zones.end()) {
    std::unique_ptr<icu::TimeZone> made(icu::TimeZone::createTimeZone(id));
    if (!made) return nullptr;
    it = zones.emplace(std::move(key), std::move(made)).first;
  }
  return it->second.get();
}

double clamp_instant(std::int64_t epoch_seconds) {
  // Exact in double for every 64-bit input's magnitude; no integer product.
  const double millis = static_cast<double>(epoch_seconds) * 1000.0;
  return std::clamp(millis, kMinMillis, kMaxMillis);
}

}  // namespace

std::optional<std::string_view> find_time_zone(std::string_view id) {
  if (id.empty() || id.size() > 64) return std::nullopt;
  const std::string key = ascii::to_lower(id);
  const auto& entries = zone_index().entries;
  const auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                   [](const auto& entry, const std::string& k) { return entry.first < k; });
  if (it == entries.end() || it->first != key) return std::nullopt;
  return std::string_view(it->second);
}

I18nError unknown_time_zone_error(std::string_view id) {
  std::string message = "the time zone data does not recognise the IANA time zone id ";
  json::append_quoted_form(message, id);
  return I18nError::make(I18nErrorCode::TimeZoneData, std::move(message));
}

std::optional<std::string> zone_display_name(const icu::TimeZoneFormat& names, std::string_view canonical_id,
                                             std::int32_t offset_seconds, std::int64_t epoch_seconds,
                                             temporal::ZoneNameForm form, UErrorCode& status) {
  if (!valid_zone_offset(offset_seconds)) {
    status = U_ILLEGAL_ARGUMENT_ERROR;
    return std::nullopt;
  }
  const bool long_form = form == temporal::ZoneNameForm::long_name;
  const icu::TimeZoneFormat* tzf = &names;
  const icu::UnicodeString id =
      icu::UnicodeString::fromUTF8(icu::StringPiece(canonical_id.data(), static_cast<int32_t>(canonical_id.size())));
  auto zones = platform::shared_pool<LibraryZones>().take();
  const icu::TimeZone* zone = library_zone(*zones, canonical_id, id);
  if (zone == nullptr) {
    status = U_MEMORY_ALLOCATION_ERROR;
    return std::nullopt;
  }
  const double instant = clamp_instant(epoch_seconds);
  const int32_t offset_millis = offset_seconds * 1000;

  icu::UnicodeString name;
  auto utf8 = [&](const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
  };
  auto localized_offset = [&](int32_t millis) -> std::optional<std::string> {
    icu::UnicodeString text;
    if (long_form) {
      tzf->formatOffsetLocalizedGMT(millis, text, status);
    } else {
      tzf->formatOffsetShortLocalizedGMT(millis, text, status);
    }
    if (U_FAILURE(status)) return std::nullopt;
    return utf8(text);
  };

  int32_t raw = 0;
  int32_t dst = 0;
  zone->getOffset(instant, false, raw, dst, status);
  if (U_FAILURE(status)) return std::nullopt;

  if (is_fixed_offset_zone(canonical_id) && offset_millis != raw) {
    // The unknown zone without an offset: the GMT pattern with "+?".
    icu::UnicodeString pattern;
    tzf->getGMTPattern(pattern);
    pattern.findAndReplace(u"{0}", u"+?");
    return utf8(pattern);
  }

  UTimeZoneNameType type;
  if (offset_millis == raw) {
    type = long_form ? UTZNM_LONG_STANDARD : UTZNM_SHORT_STANDARD;
  } else {
    const int32_t savings = dst != 0 ? dst : zone->getDSTSavings();
    if (savings == 0 || offset_millis != raw + savings) return localized_offset(offset_millis);
    type = long_form ? UTZNM_LONG_DAYLIGHT : UTZNM_SHORT_DAYLIGHT;
  }
  if (const icu::TimeZoneNames* zone_names = tzf->getTimeZoneNames()) {
    zone_names->getDisplayName(id, type, instant, name);
  }
  if (name.isEmpty()) return localized_offset(offset_millis);
  return utf8(name);
}

}  // namespace velto::i18n::value_format
