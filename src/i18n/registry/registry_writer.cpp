/*
 * Turns a format registry into one JSON object with a member for each profile kind. The top
 * function calls write_kind per kind, which walks that kind's map and picks the write_profile
 * overload by profile type. Text goes to one shared Writer in call order, so each function must
 * close the objects it opens. The revision is a hash of this text, so moving, adding or dropping a
 * member changes it.
 */
#include "i18n/registry/registry_json.h"

namespace velto::i18n {
namespace {

using json::Writer;

void write_year_start(Writer& w, const std::optional<std::int32_t>& value) {
  w.plain_key("two_digit_year_start");
  // An absent year keeps its key: 1950 gives "two_digit_year_start":1950, no value gives
  // "two_digit_year_start":null.
  if (value) {
    w.i64(*value);
  } else {
    w.null();
  }
}

// Input is a plain member here, not an optional as in the date and time profiles, so there is no
// null case.
void write_profile(Writer& w, const NumberProfile& p) {
  w.begin_object();
  w.plain_key("input");
  w.begin_object();
  serialize_notation_field(w, p.input.notation);
  w.end_object();
  w.end_object();
}

void write_profile(Writer& w, const PercentProfile& p) {
  w.begin_object();
  w.plain_key("input");
  w.begin_object();
  serialize_affix_field(w, p.input.affix);
  w.end_object();
  w.end_object();
}

// A profile without settings is still written as {}, so that its name has a value.
void write_profile(Writer& w, const EmptyProfile&) {
  w.begin_object();
  w.end_object();
}

// "input": the temporal input record, or null when absent.
template <class Input>
void write_input(Writer& w, const std::optional<Input>& input) {
  w.plain_key("input");
  if (!input) {
    w.null();
    return;
  }
  w.begin_object();
  w.plain_key("mode");
  w.plain_string(json_name(input->mode));
  // Input types without this field drop the call at compile time and get mode alone, so one
  // template serves both sorts.
  if constexpr (requires { input->two_digit_year_start; }) {
    write_year_start(w, input->two_digit_year_start);
  }
  w.end_object();
}

void write_profile(Writer& w, const DateProfile& p) {
  w.begin_object();
  w.plain_key("length");
  w.plain_string(json_name(p.length));
  write_input(w, p.input);
  w.end_object();
}

void write_profile(Writer& w, const TimeProfile& p) {
  w.begin_object();
  w.plain_key("length");
  w.plain_string(json_name(p.length));
  write_input(w, p.input);
  w.end_object();
}

void write_profile(Writer& w, const DateTimeProfile& p) {
  w.begin_object();
  w.plain_key("length");
  w.plain_string(json_name(p.length));
  w.plain_key("time_zone_name");
  w.plain_string(json_name(p.time_zone_name));
  write_input(w, p.input);
  w.end_object();
}

void write_profile(Writer& w, const RelativeTimeProfile& p) {
  w.begin_object();
  w.plain_key("unit");
  w.plain_string(json_name(p.unit));
  w.end_object();
}

void write_profile(Writer& w, const ListProfile& p) {
  w.begin_object();
  w.plain_key("kind");
  w.plain_string(json_name(p.kind));
  w.plain_key("length");
  w.plain_string(json_name(p.length));
  w.end_object();
}

void write_profile(Writer& w, const UnitProfile& p) {
  w.begin_object();
  w.plain_key("width");
  w.plain_string(json_name(p.width));
  w.end_object();
}

template <class Profile>
void write_kind(Writer& w, std::string_view kind, const ProfileMap<Profile>& map) {
  w.plain_key(kind);
  w.begin_object();
  for (const auto& [name, profile] : map) {
    w.key(name);
    write_profile(w, profile);
  }
  w.end_object();
}

}  // namespace

// Writes a key and its value only, so the caller must have an object open.
void serialize_affix_field(Writer& w, PercentAffix value) {
  w.plain_key("affix");
  w.plain_string(json_name(value));
}

void serialize_notation_field(Writer& w, NumberNotation value) {
  w.plain_key("notation");
  w.plain_string(json_name(value));
}

void write_format_registry(Writer& w, const FormatRegistrySpec& registry) {
  w.begin_object();
  // This fixed order is part of the hashed text. A kind without profiles still gets its key, as in
  // "number":{}.
  write_kind(w, "number", registry.number);
  write_kind(w, "percent", registry.percent);
  write_kind(w, "currency", registry.currency);
  write_kind(w, "date", registry.date);
  write_kind(w, "time", registry.time);
  write_kind(w, "datetime", registry.datetime);
  write_kind(w, "relative_time", registry.relative_time);
  write_kind(w, "list", registry.list);
  write_kind(w, "unit", registry.unit);
  w.end_object();
}

std::string write_format_registry_json(const FormatRegistrySpec& registry) {
  Writer w(128);
  write_format_registry(w, registry);
  return w.take();
}

}  // namespace velto::i18n
