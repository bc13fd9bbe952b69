#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "json/string_scan.h"

namespace velto::json {

// Appends `text` as a JSON string: only `"`, `\` and bytes below 0x20 are
// escaped (\b \t \n \f \r, else \u00xx in lower case); all other bytes,
// "/", U+007F and non-ASCII included, are copied unchanged.
void append_json_string(std::string& out, std::string_view text);

// Compact JSON writer: no white space anywhere. Commas are placed by the
// writer itself, so a member written by a helper needs no comma logic:
//   Writer w;  w.begin_object(); w.key("a"); w.u64(1); w.end_object();
// The caller keeps member order and map key order.
class Writer {
 public:
  explicit Writer(std::size_t capacity = 128);
  // Continues an existing text (the next value is the first of its level).
  explicit Writer(std::string_view text);
  // Streams the text to `sink` in pieces of about `piece` bytes, so a
  // document of any size needs no more memory than one piece; call
  // flush() after the last value. text() then holds only the unsent tail.
  Writer(std::function<void(std::string_view)> sink, std::size_t piece);

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);
  // For fixed names that need no escape (field names, enumeration names):
  // copied between quotes without the escape scan.
  void plain_key(std::string_view name) {
    separate();
    char* dst = room(name.size() + 3);
    *dst++ = '"';
    copy_bytes(dst, name.data(), name.size());
    dst[name.size()] = '"';
    dst[name.size() + 1] = ':';
    len_ += name.size() + 3;
    comma_ = false;
  }
  void plain_string(std::string_view text);

  // The writes of every record field are inline: a compile result writes
  // millions of short members, and a call each cost more than the bytes.
  void string(std::string_view text) {
    separate();
    put_string(text);
  }
  void u64(std::uint64_t value) {
    separate();
    char* const start = room(20);
    len_ += static_cast<std::size_t>(std::to_chars(start, start + 20, value).ptr - start);
  }
  void i64(std::int64_t value);
  void boolean(bool value) {
    separate();
    if (value) {
      std::memcpy(room(4), "true", 4);
      len_ += 4;
    } else {
      std::memcpy(room(5), "false", 5);
      len_ += 5;
    }
  }
  void null() {
    separate();
    std::memcpy(room(4), "null", 4);
    len_ += 4;
  }
  // A value that is already compact JSON text.
  void raw(std::string_view json);

  std::string_view text() const { return {buf_.get(), len_}; }
  // The text so far; the writer starts over empty.
  std::string take();
  // Sends the unsent text to the sink.
  void flush();

 private:
  // The buffer runs ahead of the text (len_ bytes) so that bytes can be
  // stored without a capacity check each. It is malloc'd, not a string:
  // realloc grows large buffers without copying or zero-filling them.
  char* room(std::size_t n) {
    if (cap_ - len_ < n) grow(n);
    return buf_.get() + len_;
  }
  void grow(std::size_t n);
  void put(char c) {
    *room(1) = c;
    ++len_;
  }
  void append(std::string_view bytes);
  // Short strings with nothing to escape, the most written, take one
  // 16-byte block and no loop; the rest go the long way.
  void put_string(std::string_view text) {
    const std::size_t n = text.size();
    if (n >= 1 && n < 16) {
      char block[16] = {};
      copy_bytes(block, text.data(), n);
      if (first_special_of_16<false>(block) >= n) {
        char* dst = room(18);
        *dst = '"';
        std::memcpy(dst + 1, block, 16);
        dst[n + 1] = '"';
        len_ += n + 2;
        return;
      }
    }
    put_string_escaped(text);
  }
  void put_string_escaped(std::string_view text);
  void separate() {
    if (comma_) put(',');
    comma_ = true;
  }
  void open(char c) {
    separate();
    put(c);
    comma_ = false;
  }
  void close(char c) {
    put(c);
    comma_ = true;
  }

  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, Free> buf_;
  std::size_t cap_ = 0;
  std::size_t len_ = 0;
  bool comma_ = false;
  std::function<void(std::string_view)> sink_;
};

}  // namespace velto::json
