/*
 * Answers whether a layout shows a field, overlays one set of field texts on another, and names
 * the fields.
 */
#include "i18n/parse/temporal_layout.h"

#include <algorithm>

namespace velto::i18n::parse {

bool TemporalInputLayout::has(TemporalField field) const {
  return std::find(fields.begin(), fields.end(), field) != fields.end();
}

void TemporalFieldMap::merge(const TemporalFieldMap& other) {
  for (std::size_t i = 0; i < kTemporalFieldCount; ++i) {
    // A field that other lacks keeps the text it has here.
    if (other.texts_[i]) texts_[i] = other.texts_[i];
  }
}

std::string_view part_name(TemporalField field) {
  switch (field) {
    case TemporalField::year: return "year";
    case TemporalField::month: return "month";
    case TemporalField::day: return "day";
    case TemporalField::hour: return "hour";
    case TemporalField::minute: return "minute";
    case TemporalField::second: return "second";
    case TemporalField::day_period: return "dayPeriod";
  }
  // Reached only by a value outside the enumerators, which each return above.
  return "year";
}

}  // namespace velto::i18n::parse
