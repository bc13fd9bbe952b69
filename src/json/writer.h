#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
  explicit Writer(std::string&& text);

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);

  void string(std::string_view text);
  void u64(std::uint64_t value);
  void i64(std::int64_t value);
  void boolean(bool value);
  void null();
  // A value that is already compact JSON text.
  void raw(std::string_view json);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void separate() {
    if (comma_) out_ += ',';
    comma_ = true;
  }
  void open(char c) {
    separate();
    out_ += c;
    comma_ = false;
  }
  void close(char c) {
    out_ += c;
    comma_ = true;
  }

  std::string out_;
  bool comma_ = false;
};

}  // namespace velto::json
