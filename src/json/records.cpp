/*
 * Walks JSON objects and arrays through a Reader, which holds the cursor and the failure state,
 * and turns names into indices of a caller's table. The record, map and sequence readers share one
 * protocol: begin opens the container, a true result of next leaves one value for the caller to
 * read, and finish closes it. Since next returns false at the end as well as on a failure, what a
 * loop has read counts only once finish returns true.
 */
#include "json/records.h"

#include <cassert>
#include <cstring>

#include "json/quoted_form.h"
#include "json/string_scan.h"

namespace velto::json {
namespace {

inline bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && same_bytes(a.data(), b.data(), a.size());
}

// Error texts are built out of line, so the hot paths stay small.
[[gnu::cold, gnu::noinline]] bool fail_unknown_field(Reader& r, std::string_view key, std::span<const Field> fields) {
  std::string message = "unknown field `";
  message += shown_name(key);
  if (fields.empty()) {
    message += "`, there are no fields";
  } else {
    std::vector<std::string_view> names;
    names.reserve(fields.size());
    for (const Field& f : fields) names.push_back(f.name);
    message += "`, expected ";
    message += expected_names(names);
  }
  return r.fail_after_close('}', message);
}

[[gnu::cold, gnu::noinline]] bool fail_invalid_length(Reader& r, std::size_t index, std::string_view name,
                                                      std::size_t count) {
  std::string message = "invalid length " + std::to_string(index) + ", expected struct ";
  message += name;
  message += " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
  return r.fail(message);
}

[[gnu::cold, gnu::noinline]] bool fail_missing_field(Reader& r, std::string_view name) {
  std::string message = "missing field `";
  message += name;
  message += '`';
  return r.fail(message);
}

[[gnu::cold, gnu::noinline]] bool fail_duplicate_field(Reader& r, std::string_view key) {
  std::string message = "duplicate field `";
  message += shown_name(key);
  message += '`';
  return r.fail_after_close('}', message);
}

[[gnu::cold, gnu::noinline]] bool fail_unknown_variant(Reader& r, std::string_view name,
                                                       std::span<const std::string_view> names) {
  std::string message = "unknown variant `";
  message += shown_name(name);
  if (names.empty()) {
    message += "`, there are no variants";
  } else {
    message += "`, expected ";
    message += expected_names(names);
  }
  return r.fail(message);
}

}  // namespace

// ------------------------------------------------------------ RecordReader

RecordReader::RecordReader(Reader& reader, std::string_view name, std::span<const Field> fields, UnknownFields unknown)
    : r_(reader), name_(name), fields_(fields), unknown_(unknown) {
  // seen_ has one bit per field and a shift by 64 or more is undefined, so the caller's table must
  // keep to this limit; with NDEBUG defined nothing checks it.
  assert(fields.size() <= 64 && "records track their fields in 64 bits");
}

std::string RecordReader::expected() const {
  std::string out = "struct ";
  out += name_;
  return out;
}

bool RecordReader::begin() {
  if (r_.failed()) return false;
  const int c = r_.peek();
  if (c == -1) return r_.fail_at_next("EOF while parsing a value");
  if (c == '{') {
    array_ = false;
    return r_.enter_object();
  }
  if (c == '[') {
    array_ = true;
    return r_.enter_array();
  }
  return r_.fail_invalid_type(expected());
}

bool RecordReader::next(std::size_t& field) {
  if (ended_ || r_.failed()) return false;
  if (array_) {
    // Once each field has its value the reader is not asked for another element, so whatever
    // follows is left to leave_array in finish. The comma expression sets ended_, then returns
    // false.
    if (count_ == fields_.size()) return ended_ = true, false;
    const Reader::Step step = r_.next_element(first_);
    if (step != Reader::Step::Item) return ended_ = true, false;
    field = count_++;
    seen_ |= std::uint64_t{1} << field;
    return true;
  }
  for (;;) {
    const Reader::Step step = r_.next_member(first_);
    if (step != Reader::Step::Item) return ended_ = true, false;
    // Fields mostly come in declaration order: try the one after the last
    // matched before reading the key in full.
    std::size_t index = hint_;
    std::string_view key;
    // The hinted field can be a repeat, so `key` is set on this path too: with the table a, b and
    // the input b, a, b, the second b is taken here and the duplicate message needs its name.
    if (index < fields_.size() && r_.take_plain_string(fields_[index].name)) {
      key = fields_[index].name;
    } else {
      if (!r_.read_key(key, scratch_)) return false;
      index = 0;
      while (index < fields_.size() && !same_name(fields_[index].name, key)) ++index;
    }
    if (index == fields_.size()) {
      if (unknown_ == UnknownFields::Skip) {
        // A skipped member sets no bit and leaves hint_ alone, so a repeated unknown name is no
        // duplicate and the next known field is still tried first.
        if (!r_.read_colon() || !r_.skip_value()) return false;
        continue;
      }
      return fail_unknown_field(r_, key, fields_);
    }
    if (seen(index)) return fail_duplicate_field(r_, key);
    if (!r_.read_colon()) return false;
    seen_ |= std::uint64_t{1} << index;
    field = index;
    hint_ = index + 1;
    return true;
  }
}

bool RecordReader::finish() {
  if (r_.failed()) return false;
  if (array_) {
    if (!r_.leave_array()) return false;
    // Optional fields without a value are passed over, and the index reported is that of the first
    // required one. With three fields, the middle one optional, an array of one element gives
    // "invalid length 2".
    for (std::size_t i = count_; i < fields_.size(); ++i) {
      if (fields_[i].required) return fail_invalid_length(r_, i, name_, fields_.size());
    }
    return true;
  }
  // Closing comes before the check for required fields, so a failure to close the object is
  // reported instead of a missing field.
  if (!r_.leave_object()) return false;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].required && !seen(i)) return fail_missing_field(r_, fields_[i].name);
  }
  return true;
}

// --------------------------------------------------------------- MapReader

MapReader::MapReader(Reader& reader, std::string_view expected) : r_(reader), expected_(expected) {}

bool MapReader::begin() {
  if (r_.failed()) return false;
  const int c = r_.peek();
  if (c == -1) return r_.fail_at_next("EOF while parsing a value");
  if (c != '{') return r_.fail_invalid_type(expected_);
  return r_.enter_object();
}

bool MapReader::next(std::string& key) {
  std::string_view view;
  if (r_.next_key(first_, view, scratch_) != Reader::Step::Item) return false;
  // The view may point into scratch_, which the next call uses again, so the caller gets a copy.
  key.assign(view);
  return true;
}

bool MapReader::finish() { return !r_.failed() && r_.leave_object(); }

// --------------------------------------------------------------- SeqReader

SeqReader::SeqReader(Reader& reader, std::string_view expected) : r_(reader), expected_(expected) {}

bool SeqReader::begin() {
  if (r_.failed()) return false;
  const int c = r_.peek();
  if (c == -1) return r_.fail_at_next("EOF while parsing a value");
  if (c != '[') return r_.fail_invalid_type(expected_);
  return r_.enter_array();
}

bool SeqReader::next() { return r_.next_element(first_) == Reader::Step::Item; }

bool SeqReader::finish() { return !r_.failed() && r_.leave_array(); }

// ----------------------------------------------------------------- variants

namespace {

bool match_variant(Reader& r, std::string_view name, std::span<const std::string_view> names, std::size_t& index) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (same_name(names[i], name)) {
      index = i;
      return true;
    }
  }
  return fail_unknown_variant(r, name, names);
}

}  // namespace

// `index` may be set before a later step fails, as when the name matches but its value is not
// null, so it holds only when the result is true.
bool read_variant(Reader& r, std::span<const std::string_view> names, std::size_t& index) {
  if (r.failed()) return false;
  const int c = r.peek();
  if (c == -1) return r.fail_at_next("EOF while parsing a value");
  if (c == '"') {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (r.take_plain_string(names[i])) {
        index = i;
        return true;
      }
    }
  }
  std::string scratch;
  std::string_view name;
  if (c == '"') return r.read_key(name, scratch) && match_variant(r, name, names, index);
  if (c != '{') return r.fail_at_next("expected value");
  if (!r.enter_object()) return false;
  // The steps run in input order and stop at the first failure. An empty object fails at the name,
  // because '}' is not a quote.
  if (!r.read_string_view(name, scratch, "variant identifier") || !match_variant(r, name, names, index) ||
      !r.read_colon() || !r.read_null("unit")) {
    return false;
  }
  // Just one member is accepted: in {"a":null,"b":null} the comma after the first null gives
  // "expected value".
  const int close = r.peek();
  if (close == -1) return r.fail("EOF while parsing an object");
  if (close != '}') return r.fail("expected value");
  return r.leave_object();
}

bool read_string_list(Reader& r, std::vector<std::string>& out) {
  // read_list appends an empty item before reading into it, so after a failed read `out` still
  // ends with that item.
  return read_list(r, out, [&](std::string& item) { return r.read_string(item); });
}

}  // namespace velto::json
