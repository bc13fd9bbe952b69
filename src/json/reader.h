#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/error.h"
#include "json/string_scan.h"

namespace velto::json {

// Arrays and objects take one level each; the level that would use the
// last one fails with "recursion limit exceeded" (so 127 levels nest).
inline constexpr int kDepthBudget = 128;

// A number as written: an unsigned or negative integer within 64 bits,
// else a double (fractions, exponents, wider integers and "-0").
struct Number {
  enum class Type : std::uint8_t { Unsigned, Negative, Float };
  Type type = Type::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;

  // "integer `5`", "integer `-5`" or "floating point `1.5`".
  std::string describe() const;
};

// A value that was checked and skipped, to be read later (possibly more
// than once) with Reader::replay. Offsets index the whole document, so
// errors met while replaying carry the document's lines and columns.
struct RawValue {
  std::size_t offset = 0;
  std::size_t length = 0;
  int depth_budget = kDepthBudget;
};

// One-pass pull reader over UTF-8 JSON text. Every read_* returns false on
// failure and keeps the first error (error()); after a failure the reader
// must not be used further. Reads skip leading white space themselves.
class Reader {
 public:
  explicit Reader(std::string_view document, int depth_budget = kDepthBudget);

  // A reader over a captured value, positioned at its start.
  Reader replay(const RawValue& value) const;

  bool failed() const { return failed_; }
  const ReadError& error() const { return error_; }
  ReadError take_error() { return std::move(error_); }
  std::string_view document() const { return doc_; }
  std::size_t offset() const { return pos_; }

  // After the top-level value: only white space may follow.
  bool finish_document();

  // Skips white space and returns the next byte, or -1 at the end.
  int peek() {
    skip_ws();
    return pos_ < end_ ? static_cast<unsigned char>(doc_[pos_]) : -1;
  }

  // Scalars. `expected` is the text of an "invalid type" message.
  bool read_string(std::string& out, std::string_view expected = "a string");
  // Borrows from the document when the string has no escapes, else fills
  // `scratch` and points into it.
  bool read_string_view(std::string_view& out, std::string& scratch, std::string_view expected = "a string");
  bool read_bool(bool& out, std::string_view expected = "a boolean");
  bool read_u64(std::uint64_t& out, std::string_view expected = "u64");
  bool read_u32(std::uint32_t& out, std::string_view expected = "u32");
  bool read_i64(std::int64_t& out, std::string_view expected = "i64");
  bool read_i32(std::int32_t& out, std::string_view expected = "i32");
  bool read_number(Number& out, std::string_view expected = "a number");
  // JSON null where a unit value is expected.
  bool read_null(std::string_view expected = "unit");
  // For a nullable value: consumes `null` and sets was_null, or leaves the
  // reader at the value and clears it.
  bool read_null_if_present(bool& was_null);
  // Checks and skips one value of any kind (depth still counts).
  bool skip_value();
  bool capture_value(RawValue& out);

  // Containers, for the record helpers (records.h) and hand-written readers.
  // enter_* expect the cursor at '{' or '[' (after peek()).
  enum class Step : std::uint8_t { Item, End, Failed };
  bool enter_object() {
    if (!failed_ && depth_ > 1) {
      --depth_;
      ++pos_;
      return true;
    }
    return enter_slow();
  }
  bool enter_array() { return enter_object(); }
  // `first` starts true for each container. Item: a key (cursor at its
  // quote) or an element follows. End: the closing bracket is next.
  Step next_member(bool& first) {
    if (!failed_ && pos_ < end_) {
      const char c = doc_[pos_];
      if (c == '}') return Step::End;
      if (first) {
        if (c == '"') {
          first = false;
          return Step::Item;
        }
      } else if (c == ',' && pos_ + 1 < end_ && doc_[pos_ + 1] == '"') {
        ++pos_;
        return Step::Item;
      }
    }
    return next_member_slow(first);
  }
  Step next_element(bool& first) {
    if (!failed_ && pos_ < end_) {
      const char c = doc_[pos_];
      if (c == ']') return Step::End;
      if (first) {
        if (static_cast<unsigned char>(c) > ' ') {
          first = false;
          return Step::Item;
        }
      } else if (c == ',' && pos_ + 1 < end_ && static_cast<unsigned char>(doc_[pos_ + 1]) > ' ' &&
                 doc_[pos_ + 1] != ']') {
        ++pos_;
        return Step::Item;
      }
    }
    return next_element_slow(first);
  }
  // When the cursor is at the JSON string "`text`", spelled exactly so,
  // consumes it and returns true; else leaves the reader as it was. For
  // names known in advance (fields, variants): `text` must need no escape.
  bool take_plain_string(std::string_view text) {
    const std::size_t n = text.size();
    if (failed_ || end_ - pos_ < n + 2) return false;
    const char* p = doc_.data() + pos_;
    if (p[0] != '"' || p[n + 1] != '"' || !same_bytes(p + 1, text.data(), n)) return false;
    pos_ += n + 2;
    return true;
  }
  bool read_key(std::string_view& key, std::string& scratch) { return !failed_ && parse_string(key, scratch); }
  // next_member, then on Item the key and the colon: the reader is left at
  // the member's value. A key is not checked by the caller until it is read,
  // so a caller that must refuse a key before its colon uses the three steps.
  Step next_key(bool& first, std::string_view& key, std::string& scratch);
  bool read_colon() {
    if (!failed_ && pos_ < end_ && doc_[pos_] == ':') {
      ++pos_;
      return true;
    }
    return read_colon_slow();
  }
  // Consume the closing bracket; a comma or another value there fails with
  // "trailing comma" or "trailing characters".
  bool leave_object() {
    if (!failed_ && pos_ < end_ && doc_[pos_] == '}') {
      ++pos_;
      ++depth_;
      return true;
    }
    return leave_object_slow();
  }
  bool leave_array() {
    if (!failed_ && pos_ < end_ && doc_[pos_] == ']') {
      ++pos_;
      ++depth_;
      return true;
    }
    return leave_array_slow();
  }

  // Failures. fail() places the error at the cursor (just past what was
  // read); fail_at_next() just past the next byte, as syntax errors are.
  bool fail(std::string_view message);
  bool fail_at_next(std::string_view message);
  // "invalid type: {found}, expected {expected}": a scalar is read to its
  // end to be named, an array or object is named at its bracket.
  bool fail_invalid_type(std::string_view expected);
  bool fail_invalid_value(const Number& found, std::string_view expected);
  // For errors found after a container's contents (a missing field): skips
  // white space and, when `close` follows, consumes it, then fails there.
  bool fail_after_close(char close, std::string_view message);

 private:
  Reader(std::string_view doc, std::size_t pos, std::size_t end, int depth);
  [[gnu::cold, gnu::noinline]] bool fail_at(std::size_t pos, std::string_view message);
  void skip_ws() {
    if (pos_<end_&& static_cast<unsigned char>(doc_[pos_])> ' ') return;
    skip_ws_slow();
  }
  void skip_ws_slow();
  bool enter_slow();
  Step next_member_slow(bool& first);
  Step next_element_slow(bool& first);
  bool read_colon_slow();
  bool leave_object_slow();
  bool leave_array_slow();
  bool parse_string(std::string_view& out, std::string& scratch);
  bool parse_string_slow(std::string_view& out, std::string& scratch);
  bool parse_escape(std::string& scratch);
  bool parse_hex4(std::uint16_t& out);
  bool parse_ident(std::string_view rest);
  bool parse_number(Number& out);
  bool parse_float_token(std::size_t start, Number& out, bool negative);
  bool integer_from(const Number& n, std::int64_t lo, std::uint64_t hi, std::string_view expected, bool& negative,
                    std::uint64_t& magnitude);

  std::string_view doc_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  int depth_ = kDepthBudget;
  bool failed_ = false;
  ReadError error_;
};

}  // namespace velto::json
