/*
 * Reads a registry from JSON by descending through nested records. At each level a field table
 * goes to read_record, whose callback gets the index of the field at hand and reads its value into
 * the matching member. The read_profile overloads give read_profile_map a single call that suits
 * every kind. A false result is passed straight up through all levels, and the caller's registry
 * is replaced only once everything has been read.
 */
#include <cstddef>
#include <vector>

#include "i18n/registry/format_enums.h"
#include "i18n/registry/registry_json.h"
#include "json/records.h"

namespace velto::i18n {
namespace {

using json::Field;
using json::read_enum;
using json::read_record;
using json::Reader;

// A nullable value or nested record.
template <class T, class ReadFn>
bool read_optional(Reader& r, std::optional<T>& out, ReadFn&& read) {
  // Two answers come back: the return value tells whether reading worked, the flag whether a null
  // was there.
  bool was_null = false;
  if (!r.read_null_if_present(was_null)) return false;
  if (was_null) {
    out.reset();
    return true;
  }
  // The value is created before it is read, so a failed read leaves it partly filled;
  // read_format_registry then drops the whole local registry.
  return read(out.emplace());
}

// A nullable year start: null or absent both mean none.
bool read_year_start(Reader& r, std::optional<std::int32_t>& out) {
  return read_optional(r, out, [&](std::int32_t& value) { return r.read_i32(value); });
}

// A field's position in its table is the index the callback receives, so reordering a table means
// changing the tests on f and g below. The flag marks a field that must be present.
constexpr Field kNumberInputFields[] = {{"notation", false}};
constexpr Field kNumberFields[] = {{"input", false}};
// Unlike the number tables, both levels are required here: {} is a complete number profile but not
// a complete percent profile.
constexpr Field kPercentInputFields[] = {{"affix", true}};
constexpr Field kPercentFields[] = {{"input", true}};
constexpr Field kDateInputFields[] = {{"mode", true}, {"two_digit_year_start", false}};
constexpr Field kDateFields[] = {{"length", true}, {"input", false}};
constexpr Field kTimeInputFields[] = {{"mode", true}};
constexpr Field kTimeFields[] = {{"length", true}, {"input", false}};
constexpr Field kDateTimeInputFields[] = {{"mode", true}, {"two_digit_year_start", false}};
constexpr Field kDateTimeFields[] = {{"length", true}, {"time_zone_name", true}, {"input", false}};
constexpr Field kRelativeTimeFields[] = {{"unit", true}};
constexpr Field kListFields[] = {{"kind", true}, {"length", true}};
constexpr Field kUnitFields[] = {{"width", true}};
// No kind is required, so {} reads as a registry of nine empty maps.
constexpr Field kRegistryFields[] = {{"number", false},        {"percent", false}, {"currency", false},
                                     {"date", false},          {"time", false},    {"datetime", false},
                                     {"relative_time", false}, {"list", false},    {"unit", false}};

bool read_profile(Reader& r, NumberProfile& out) {
  // The index is ignored because the table has a single field; a second field would need a test on
  // it.
  return read_record(r, "NumberProfile", kNumberFields, [&](std::size_t) {
    return read_record(r, "NumberInputProfile", kNumberInputFields,
                       [&](std::size_t) { return read_enum(r, kNumberNotationNames, out.input.notation); });
  });
}

bool read_profile(Reader& r, PercentProfile& out) {
  return read_record(r, "PercentProfile", kPercentFields, [&](std::size_t) {
    return read_record(r, "PercentInputProfile", kPercentInputFields,
                       [&](std::size_t) { return read_enum(r, kPercentAffixNames, out.input.affix); });
  });
}

bool read_profile(Reader& r, EmptyProfile&) {
  // With an empty field table there is no member to read, so the callback has nothing to do.
  return read_record(r, "EmptyProfile", {}, [](std::size_t) { return true; });
}

bool read_profile(Reader& r, DateProfile& out) {
  // For {"length": "medium", "input": {"mode": "segments"}}, index 0 sets Medium, index 1 creates
  // the input, and its inner index 0 sets Segments; the year start stays empty.
  return read_record(r, "DateProfile", kDateFields, [&](std::size_t f) {
    if (f == 0) return read_enum(r, kProfileLengthNames, out.length);
    return read_optional(r, out.input, [&](DateInputProfile& in) {
      return read_record(r, "DateInputProfile", kDateInputFields, [&](std::size_t g) {
        return g == 0 ? read_enum(r, kTemporalInputModeNames, in.mode) : read_year_start(r, in.two_digit_year_start);
      });
    });
  });
}

bool read_profile(Reader& r, TimeProfile& out) {
  return read_record(r, "TimeProfile", kTimeFields, [&](std::size_t f) {
    if (f == 0) return read_enum(r, kProfileLengthNames, out.length);
    return read_optional(r, out.input, [&](TimeInputProfile& in) {
      return read_record(r, "TimeInputProfile", kTimeInputFields,
                         [&](std::size_t) { return read_enum(r, kTemporalInputModeNames, in.mode); });
    });
  });
}

bool read_profile(Reader& r, DateTimeProfile& out) {
  return read_record(r, "DateTimeProfile", kDateTimeFields, [&](std::size_t f) {
    if (f == 0) return read_enum(r, kProfileLengthNames, out.length);
    if (f == 1) return read_enum(r, kTimeZoneNameStyleNames, out.time_zone_name);
    // Reached for index 2 only, since the table has three fields; a fourth would need its own test
    // before this line.
    return read_optional(r, out.input, [&](DateTimeInputProfile& in) {
      return read_record(r, "DateTimeInputProfile", kDateTimeInputFields, [&](std::size_t g) {
        return g == 0 ? read_enum(r, kTemporalInputModeNames, in.mode) : read_year_start(r, in.two_digit_year_start);
      });
    });
  });
}

bool read_profile(Reader& r, RelativeTimeProfile& out) {
  return read_record(r, "RelativeTimeProfile", kRelativeTimeFields,
                     [&](std::size_t) { return read_enum(r, kRelativeTimeUnitNames, out.unit); });
}

bool read_profile(Reader& r, ListProfile& out) {
  return read_record(r, "ListProfile", kListFields, [&](std::size_t f) {
    return f == 0 ? read_enum(r, kListKindNames, out.kind) : read_enum(r, kListLengthNames, out.length);
  });
}

bool read_profile(Reader& r, UnitProfile& out) {
  return read_record(r, "UnitProfile", kUnitFields,
                     [&](std::size_t) { return read_enum(r, kUnitWidthNames, out.width); });
}

// One kind's map; a repeated name keeps its later profile.
template <class Profile>
bool read_profile_map(Reader& r, ProfileMap<Profile>& out) {
  json::MapReader map(r);
  if (!map.begin()) return false;
  std::vector<typename ProfileMap<Profile>::value_type> entries;
  // The loop ends on a plain false, so finish() has to be asked before the entries are used.
  for (std::string name; map.next(name);) {
    // The reference is good only until the next emplace_back, so the profile is read within the
    // same turn.
    auto& entry = entries.emplace_back(std::move(name), Profile{});
    if (!read_profile(r, entry.second)) return false;
  }
  if (!map.finish()) return false;
  // Sorting and dropping repeats happen once, at the end: names read as "b", "a", "b" become "a"
  // and the second "b".
  out = ProfileMap<Profile>::from_entries(std::move(entries));
  return true;
}

}  // namespace

bool read_format_registry(Reader& r, FormatRegistrySpec& out) {
  // Filled in place of the caller's object, so a failure halfway leaves out as it was.
  FormatRegistrySpec registry;
  const bool ok = read_record(r, "FormatRegistrySpec", kRegistryFields, [&](std::size_t f) {
    switch (f) {
      case 0: return read_profile_map(r, registry.number);
      case 1: return read_profile_map(r, registry.percent);
      case 2: return read_profile_map(r, registry.currency);
      case 3: return read_profile_map(r, registry.date);
      case 4: return read_profile_map(r, registry.time);
      case 5: return read_profile_map(r, registry.datetime);
      case 6: return read_profile_map(r, registry.relative_time);
      case 7: return read_profile_map(r, registry.list);
      // Index 8, the last entry of kRegistryFields; as the default it also gives every path a
      // return value.
      default: return read_profile_map(r, registry.unit);
    }
  });
  if (!ok) return false;
  out = std::move(registry);
  return true;
}

}  // namespace velto::i18n
