// Our own Gregorian rendering against the library's formatter, for every
// locale the library has, each kind and length, with and without an hour
// cycle and a zone name, over dates and times that reach every field value
// class (both eras, short and long years, every month and weekday, both
// halves of the day, single and double digits, the leap second).

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <string>
#include <vector>

#include "i18n/temporal/temporal_formatter.h"

namespace velto::i18n::temporal {
namespace {

std::vector<std::pair<IsoDate, WallTime>> samples() {
  std::vector<std::pair<IsoDate, WallTime>> out;
  const std::int32_t years[] = {-9999, -100, -1, 0, 1, 9, 10, 99, 100, 999, 1582, 1900, 1970, 2000, 2024, 9999};
  unsigned i = 0;
  for (const std::int32_t year : years) {
    for (unsigned month = 1; month <= 12; month += 1 + i % 3) {
      const auto day = static_cast<std::uint8_t>(1 + (i * 7) % iso_days_in_month(year, month));
      const WallTime time{static_cast<std::uint8_t>((i * 5) % 24), static_cast<std::uint8_t>((i * 13) % 60),
                          static_cast<std::uint8_t>(i % 9 == 0 ? 60 : (i * 11) % 60), 0};
      out.push_back({IsoDate{year, static_cast<std::uint8_t>(month), day}, time});
      ++i;
    }
  }
  // Midnight and noon, on the hour and just off it (the day periods).
  for (const WallTime time : {WallTime{0, 0, 0, 0}, WallTime{12, 0, 0, 0}, WallTime{12, 0, 30, 0},
                              WallTime{12, 1, 0, 0}, WallTime{0, 30, 0, 0}, WallTime{18, 0, 0, 0}}) {
    out.push_back({IsoDate{2024, 5, 17}, time});
  }
  return out;
}

TEST(GregorianRenderer, WritesWhatTheLibraryWritesInEveryLocale) {
  const auto values = samples();
  int32_t count = 0;
  const icu::Locale* available = icu::Locale::getAvailableLocales(count);
  std::size_t own = 0;
  std::size_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string base = available[i].toLanguageTag<std::string>(status);
    if (U_FAILURE(status)) continue;
    for (const std::string suffix : {"", "-u-hc-h23", "-u-hc-h12", "-u-ca-gregory-nu-latn"}) {
      // The keyword variants for a spread of locales only: building the
      // formatters is what takes the time here.
      if (!suffix.empty() && i % 16 != 0) continue;
      const std::string tag = base + suffix;
      auto parsed = locale::parse_locale_id(tag);
      if (!parsed.locale) continue;
      for (const auto kind : {TemporalKind::date, TemporalKind::time, TemporalKind::datetime}) {
        for (const auto length : {ProfileLength::Short, ProfileLength::Medium, ProfileLength::Long}) {
          for (const auto zone : {ZoneNameForm::none, ZoneNameForm::short_name, ZoneNameForm::long_name}) {
            if (zone != ZoneNameForm::none && kind != TemporalKind::datetime) continue;
            auto made = TemporalFormatter::build(*parsed.locale, kind, length, zone);
            ASSERT_TRUE(made.formatter) << tag;
            const auto& f = *made.formatter;
            ++total;
            if (!f.renders_itself()) continue;
            ++own;
            const std::string_view name = zone == ZoneNameForm::none ? "" : "Zone";
            for (const auto& [date, time] : values) {
              ASSERT_EQ(f.format(date, time, name), f.library_format(date, time, name))
                  << tag << " " << f.pattern() << " " << date.year << "-" << int(date.month) << "-" << int(date.day)
                  << " " << int(time.hour) << ":" << int(time.minute) << ":" << int(time.second);
            }
          }
        }
      }
    }
  }
  // Most locales' patterns are ours to write; the rest stay with the library.
  EXPECT_GT(own * 10, total * 8) << own << " of " << total;
}

}  // namespace
}  // namespace velto::i18n::temporal
