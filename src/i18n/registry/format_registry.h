/*
 * Defines the plain value types of a format registry: small enumerations, one profile struct per
 * kind, and the struct that gathers the named profiles of all kinds. Settings for reading user
 * input sit in nested structs, which number and percent profiles always hold and the date and time
 * kinds may lack. Comparison is member by member at each level, so two whole registries can be
 * compared with one ==.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/registry/profile_map.h"

namespace velto::i18n {

// Enumerations, values in declaration order (their JSON names in lower case).
enum class ProfileLength : std::uint8_t { Short, Medium, Long };
// These values index the name tables in format_enums.h, so a reordered or inserted enumerator
// needs the same change there.
enum class TimeZoneNameStyle : std::uint8_t { None, Short, Long };
enum class TemporalInputMode : std::uint8_t { StrictText, Segments };
enum class NumberNotation : std::uint8_t { Decimal, DecimalOrScientific };
enum class PercentAffix : std::uint8_t { Required, Omit };
enum class RelativeTimeUnit : std::uint8_t { Day };
enum class ListKind : std::uint8_t { And, Or };
enum class ListLength : std::uint8_t { Wide, Short, Narrow };
enum class UnitWidth : std::uint8_t { Long, Short, Narrow };

// JSON names: "short", "strict_text", "decimal_or_scientific", …
std::string_view json_name(ProfileLength value);
std::string_view json_name(TimeZoneNameStyle value);
std::string_view json_name(TemporalInputMode value);
std::string_view json_name(NumberNotation value);
std::string_view json_name(PercentAffix value);
std::string_view json_name(RelativeTimeUnit value);
std::string_view json_name(ListKind value);
std::string_view json_name(ListLength value);
std::string_view json_name(UnitWidth value);

struct NumberInputProfile {
  // Stays in force when the JSON leaves out "notation" or the whole "input".
  NumberNotation notation = NumberNotation::Decimal;
  bool operator==(const NumberInputProfile&) const = default;
};
struct NumberProfile {
  NumberInputProfile input;
  bool operator==(const NumberProfile&) const = default;
};
struct PercentInputProfile {
  // The reader demands an affix, so this default shows only in profiles built in code, such as one
  // inserted by ProfileMap's operator[].
  PercentAffix affix = PercentAffix::Required;
  bool operator==(const PercentInputProfile&) const = default;
};
struct PercentProfile {
  PercentInputProfile input;
  bool operator==(const PercentProfile&) const = default;
};
// Carries a name and no settings, which lets currency use the same map and reading path as the
// other kinds.
struct EmptyProfile {
  bool operator==(const EmptyProfile&) const = default;
};
struct DateInputProfile {
  TemporalInputMode mode = TemporalInputMode::StrictText;
  // No value differs from a value of 0: the two compare unequal.
  std::optional<std::int32_t> two_digit_year_start;
  bool operator==(const DateInputProfile&) const = default;
};
struct DateProfile {
  ProfileLength length = ProfileLength::Short;
  // Absent input is not the same as input with default settings; only the latter holds a mode.
  std::optional<DateInputProfile> input;
  bool operator==(const DateProfile&) const = default;
};
struct TimeInputProfile {
  TemporalInputMode mode = TemporalInputMode::StrictText;
  bool operator==(const TimeInputProfile&) const = default;
};
struct TimeProfile {
  ProfileLength length = ProfileLength::Short;
  std::optional<TimeInputProfile> input;
  bool operator==(const TimeProfile&) const = default;
};
struct DateTimeInputProfile {
  TemporalInputMode mode = TemporalInputMode::StrictText;
  std::optional<std::int32_t> two_digit_year_start;
  bool operator==(const DateTimeInputProfile&) const = default;
};
struct DateTimeProfile {
  ProfileLength length = ProfileLength::Short;
  TimeZoneNameStyle time_zone_name = TimeZoneNameStyle::None;
  std::optional<DateTimeInputProfile> input;
  bool operator==(const DateTimeProfile&) const = default;
};
struct RelativeTimeProfile {
  RelativeTimeUnit unit = RelativeTimeUnit::Day;
  bool operator==(const RelativeTimeProfile&) const = default;
};
struct ListProfile {
  ListKind kind = ListKind::And;
  ListLength length = ListLength::Wide;
  bool operator==(const ListProfile&) const = default;
};
struct UnitProfile {
  UnitWidth width = UnitWidth::Long;
  bool operator==(const UnitProfile&) const = default;
};

// The project's named format profiles, one map per kind, in this order.
struct FormatRegistrySpec {
  // A new kind needs a member here, an entry in kRegistryFields and its own case in
  // read_format_registry, where an index without a case is read as a unit map.
  ProfileMap<NumberProfile> number;
  ProfileMap<PercentProfile> percent;
  ProfileMap<EmptyProfile> currency;
  ProfileMap<DateProfile> date;
  ProfileMap<TimeProfile> time;
  ProfileMap<DateTimeProfile> datetime;
  ProfileMap<RelativeTimeProfile> relative_time;
  ProfileMap<ListProfile> list;
  ProfileMap<UnitProfile> unit;

  // The deep copy every holder keeps.
  FormatRegistrySpec clone() const { return *this; }

  // The maps keep name order, so registries whose JSON lists the same profiles as "b", "a" and as
  // "a", "b" are equal.
  bool operator==(const FormatRegistrySpec&) const = default;
};

}  // namespace velto::i18n
