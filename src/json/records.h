#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.h"

namespace velto::json {

struct Field {
  std::string_view name;
  bool required = true;
};

enum class UnknownFields : std::uint8_t { Refuse, Skip };

// Reads a record given as a JSON object (fields by name, any order) or as
// a JSON array (field values in declaration order, optional trailing ones
// may be left out). The caller reads each value and fills defaults itself:
//
//   RecordReader rec(r, "ListProfile", kListFields);
//   if (!rec.begin()) return false;
//   for (std::size_t f; rec.next(f);) {
//     if (f == 0 ? !read_kind(r, out.kind) : !read_length(r, out.length)) return false;
//   }
//   if (!rec.finish()) return false;
//
// Texts: "invalid type: {}, expected struct {name}", "unknown field `{}`,
// expected {}" (or ", there are no fields"), "duplicate field `{}`",
// "missing field `{}`", "invalid length {}, expected struct {name} with
// {n} element(s)", "trailing characters", "trailing comma". At most 64 fields.
class RecordReader {
 public:
  RecordReader(Reader& reader, std::string_view name, std::span<const Field> fields,
               UnknownFields unknown = UnknownFields::Refuse);

  // The record opens here: '{' or '['; anything else is an invalid type.
  bool begin();
  // Moves to the next field present and returns its index, with the reader
  // at its value. False at the end of the record or on failure.
  bool next(std::size_t& field);
  // Closes the record and checks required fields. Also reports a failure
  // met by next() (or by the caller's value reads).
  bool finish();

  bool array_form() const { return array_; }
  bool seen(std::size_t field) const { return (seen_ >> field) & 1u; }
  // "struct {name}", the expected text of an invalid-type message.
  std::string expected() const;

 private:
  Reader& r_;
  std::string_view name_;
  std::span<const Field> fields_;
  UnknownFields unknown_;
  bool array_ = false;
  bool first_ = true;
  bool ended_ = false;
  std::size_t count_ = 0;  // array form: elements read
  std::size_t hint_ = 0;   // object form: the field expected next
  std::uint64_t seen_ = 0;
  std::string scratch_;
};

// Reads a whole record: `field(index)` reads each field present, with the
// reader at its value, and returns false on failure.
template <class FieldFn>
bool read_record(Reader& reader, std::string_view name, std::span<const Field> fields, FieldFn&& field) {
  RecordReader rec(reader, name, fields);
  if (!rec.begin()) return false;
  for (std::size_t f; rec.next(f);) {
    if (!field(f)) return false;
  }
  return rec.finish();
}

// Reads a JSON object used as a map: any keys, later keys win by the
// caller's insert_or_assign. Anything but an object is an invalid type
// naming `expected` ("a map" by default).
class MapReader {
 public:
  explicit MapReader(Reader& reader, std::string_view expected = "a map");
  bool begin();
  // Reads the next key and the colon; false at the end or on failure.
  bool next(std::string& key);
  bool finish();

 private:
  Reader& r_;
  std::string_view expected_;
  bool first_ = true;
  std::string scratch_;
};

// Reads a JSON array of any length ("a sequence" by default).
class SeqReader {
 public:
  explicit SeqReader(Reader& reader, std::string_view expected = "a sequence");
  bool begin();
  // True when an element follows (the reader is at it).
  bool next();
  bool finish();

 private:
  Reader& r_;
  std::string_view expected_;
  bool first_ = true;
};

// A JSON array whose elements `read_one(element)` reads into `out`, which is
// cleared first.
template <class T, class ReadOne>
bool read_list(Reader& reader, std::vector<T>& out, ReadOne&& read_one) {
  SeqReader seq(reader);
  if (!seq.begin()) return false;
  out.clear();
  while (seq.next()) {
    if (!read_one(out.emplace_back())) return false;
  }
  return seq.finish();
}

// An enumerated value: a string naming it, or an object with one member
// whose key names it and whose value is null. Names match exactly.
// "unknown variant `{}`, expected {}"; another JSON value: "expected value".
bool read_variant(Reader& reader, std::span<const std::string_view> names, std::size_t& index);

// An enumerated value read into an enum whose values are the names' indices.
template <class E>
bool read_enum(Reader& reader, std::span<const std::string_view> names, E& out) {
  std::size_t index = 0;
  if (!read_variant(reader, names, index)) return false;
  out = static_cast<E>(index);
  return true;
}

// A JSON array of strings.
bool read_string_list(Reader& reader, std::vector<std::string>& out);

}  // namespace velto::json
