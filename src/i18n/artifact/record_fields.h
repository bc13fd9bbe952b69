// Record reading shared by the artifact readers: unknown keys are skipped,
// and the array form must hold every field, optional ones included.
#pragma once

#include <bit>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "i18n/artifact/shared_string.h"
#include "json/reader.h"
#include "json/records.h"

namespace velto::i18n {

inline constexpr std::size_t kNoOptionalField = 64;

// `field(index)` reads each field present with the reader at its value.
// `optional_field` names the one field that may be absent or null in the
// object form (kNoOptionalField when there is none).
template <class FieldFn>
bool read_artifact_record(json::Reader& reader, std::string_view name, std::span<const json::Field> fields,
                          std::size_t optional_field, FieldFn&& field) {
  json::RecordReader rec(reader, name, fields, json::UnknownFields::Skip);
  if (!rec.begin()) return false;
  for (std::size_t f; rec.next(f);) {
    if (!field(f)) return false;
  }
  if (!rec.finish()) return false;
  if (rec.array_form() && optional_field < fields.size() && !rec.seen(optional_field)) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) count += rec.seen(i) ? 1 : 0;
    std::string message = "invalid length " + std::to_string(count) + ", expected struct ";
    message += name;
    message += " with " + std::to_string(fields.size()) + " elements";
    return reader.fail(message);
  }
  return true;
}

// A JSON object used as a map: `read_value(value)` reads each member's
// value; a key that repeats keeps its later value.
template <class Map, class ReadValue>
bool read_keyed_map(json::Reader& reader, Map& out, ReadValue&& read_value) {
  json::MapReader map(reader);
  if (!map.begin()) return false;
  out.clear();
  std::string key;
  while (map.next(key)) {
    typename Map::mapped_type value{};
    if (!read_value(value)) return false;
    out.insert_or_assign(std::move(key), std::move(value));
  }
  return map.finish();
}

// A string or null (no value).
inline bool read_optional_string(json::Reader& reader, std::optional<std::string>& out) {
  bool was_null = false;
  if (!reader.read_null_if_present(was_null)) return false;
  if (was_null) {
    out.reset();
    return true;
  }
  return reader.read_string(out.emplace());
}

inline bool read_shared_string(json::Reader& reader, SharedString& out) {
  std::string text;
  if (!reader.read_string(text)) return false;
  out = SharedString(text);
  return true;
}

inline bool read_optional_string(json::Reader& reader, std::optional<SharedString>& out) {
  std::optional<std::string> text;
  if (!read_optional_string(reader, text)) return false;
  if (text) {
    out.emplace(*text);
  } else {
    out.reset();
  }
  return true;
}

}  // namespace velto::i18n
