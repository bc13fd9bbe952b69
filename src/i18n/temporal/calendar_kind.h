#pragma once
// The calendars a date formatter can work in, classified from the locale
// library's calendar type, with the names messages show.

#include <cstdint>
#include <string_view>

namespace velto::i18n::temporal {

enum class CalendarKind : std::uint8_t {
  buddhist,
  chinese,
  coptic,
  dangi,
  ethiopian,  // Amete Mihret era
  ethiopian_amete_alem,
  gregorian,
  hebrew,
  hijri_civil,    // tabular, Friday epoch
  hijri_tabular,  // tabular, Thursday epoch
  hijri_simulated_mecca,
  hijri_umm_al_qura,
  indian,
  iso,
  japanese,  // every era the data knows
  persian,
  roc,
};

// The library's calendar type ("gregorian", "islamic-civil", "iso8601", ...).
// Unknown types count as Gregorian, the library's own fallback.
CalendarKind classify_calendar_type(std::string_view library_type);

// "Buddhist", "Chinese", "Coptic", "Dangi", "Ethiopian", "EthiopianAmeteAlem",
// "Gregorian", "Hebrew", "HijriCivil", "HijriTabular", "HijriSimulatedMecca",
// "HijriUmmAlQura", "Indian", "Iso", "Japanese", "Persian", "Roc".
std::string_view calendar_name(CalendarKind kind);

// Calendars whose dates cannot be read back from year, month and day alone
// (they need an era or a leap month): Chinese, Dangi, Hebrew, the simulated
// Hijri, Japanese and Republic of China. The localized date readers refuse
// them with calendar_name().
bool needs_era_or_leap_month_fields(CalendarKind kind);

}  // namespace velto::i18n::temporal
