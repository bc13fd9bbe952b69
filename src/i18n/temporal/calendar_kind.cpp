/*
 * Maps the locale library's calendar type strings to an enum and answers questions about its
 * values. classify_calendar_type is the way in; its result can go to calendar_name for display and
 * to needs_era_or_leap_month_fields to learn whether year, month and day are enough to read a date
 * back. The functions share no changing state.
 */
#include "i18n/temporal/calendar_kind.h"

#include <array>
#include <utility>

namespace velto::i18n::temporal {

CalendarKind classify_calendar_type(std::string_view type) {
  // The size must match the rows: a spare element would pair an empty name with the first
  // enumerator, buddhist, and an empty type would then match it.
  static constexpr std::array<std::pair<std::string_view, CalendarKind>, 18> kTypes{{
      {"buddhist", CalendarKind::buddhist},
      {"chinese", CalendarKind::chinese},
      {"coptic", CalendarKind::coptic},
      {"dangi", CalendarKind::dangi},
      {"ethiopic", CalendarKind::ethiopian},
      {"ethiopic-amete-alem", CalendarKind::ethiopian_amete_alem},
      {"gregorian", CalendarKind::gregorian},
      {"hebrew", CalendarKind::hebrew},
      {"islamic", CalendarKind::hijri_simulated_mecca},
      {"islamic-rgsa", CalendarKind::hijri_simulated_mecca},
      {"islamic-civil", CalendarKind::hijri_civil},
      {"islamic-tbla", CalendarKind::hijri_tabular},
      {"islamic-umalqura", CalendarKind::hijri_umm_al_qura},
      {"indian", CalendarKind::indian},
      {"iso8601", CalendarKind::iso},
      {"japanese", CalendarKind::japanese},
      {"persian", CalendarKind::persian},
      {"roc", CalendarKind::roc},
  }};
  // Matching is exact and case-sensitive, so a display name such as "Buddhist" is not found and
  // ends up as Gregorian.
  for (const auto& [name, kind] : kTypes) {
    if (name == type) return kind;
  }
  return CalendarKind::gregorian;
}

std::string_view calendar_name(CalendarKind kind) {
  // There is no default case, so a compiler that checks switches can point out an enumerator
  // without a name. The return after the switch serves values outside the enumeration.
  switch (kind) {
    case CalendarKind::buddhist: return "Buddhist";
    case CalendarKind::chinese: return "Chinese";
    case CalendarKind::coptic: return "Coptic";
    case CalendarKind::dangi: return "Dangi";
    case CalendarKind::ethiopian: return "Ethiopian";
    case CalendarKind::ethiopian_amete_alem: return "EthiopianAmeteAlem";
    case CalendarKind::gregorian: return "Gregorian";
    case CalendarKind::hebrew: return "Hebrew";
    case CalendarKind::hijri_civil: return "HijriCivil";
    case CalendarKind::hijri_tabular: return "HijriTabular";
    case CalendarKind::hijri_simulated_mecca: return "HijriSimulatedMecca";
    case CalendarKind::hijri_umm_al_qura: return "HijriUmmAlQura";
    case CalendarKind::indian: return "Indian";
    case CalendarKind::iso: return "Iso";
    case CalendarKind::japanese: return "Japanese";
    case CalendarKind::persian: return "Persian";
    case CalendarKind::roc: return "Roc";
  }
  return "Gregorian";
}

bool needs_era_or_leap_month_fields(CalendarKind kind) {
  switch (kind) {
    case CalendarKind::chinese:
    case CalendarKind::dangi:
    case CalendarKind::hebrew:
    case CalendarKind::hijri_simulated_mecca:
    case CalendarKind::japanese:
    case CalendarKind::roc: return true;
    // A kind added to the enum lands here until it is listed above.
    default: return false;
  }
}

}  // namespace velto::i18n::temporal
