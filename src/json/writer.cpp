#include "json/writer.h"

#include <charconv>

namespace velto::json {
namespace {

// Escape of each byte: 0 none, else the letter after the backslash ('u' for \u00xx).
struct EscapeTable {
  char table[256];
  constexpr EscapeTable() : table{} {
    for (int b = 0; b < 0x20; ++b) table[b] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
  }
};
constexpr EscapeTable kEscape;

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* run = p;
  for (; p != end; ++p) {
    const char esc = kEscape.table[static_cast<unsigned char>(*p)];
    if (esc == 0) continue;
    out.append(run, static_cast<std::size_t>(p - run));
    run = p + 1;
    if (esc == 'u') {
      const auto b = static_cast<unsigned char>(*p);
      const char seq[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xF]};
      out.append(seq, 6);
    } else {
      const char seq[2] = {'\\', esc};
      out.append(seq, 2);
    }
  }
  out.append(run, static_cast<std::size_t>(end - run));
  out += '"';
}

Writer::Writer(std::size_t capacity) { out_.reserve(capacity); }

Writer::Writer(std::string&& text) : out_(std::move(text)) {}

void Writer::key(std::string_view name) {
  separate();
  append_json_string(out_, name);
  out_ += ':';
  comma_ = false;
}

void Writer::string(std::string_view text) {
  separate();
  append_json_string(out_, text);
}

void Writer::u64(std::uint64_t value) {
  separate();
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, static_cast<std::size_t>(res.ptr - buf));
}

void Writer::i64(std::int64_t value) {
  separate();
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, static_cast<std::size_t>(res.ptr - buf));
}

void Writer::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void Writer::null() {
  separate();
  out_ += "null";
}

void Writer::raw(std::string_view json) {
  separate();
  out_ += json;
}

}  // namespace velto::json
