// String values and keys: the scan, escapes and UTF-8 checks.
#include "json/reader.h"
#include "json/string_scan.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace velto::json {
namespace {

// 0: byte that a string run copies as is; 1: quote, backslash or control; 2: non-ASCII.
struct StringClass {
  unsigned char table[256];
  constexpr StringClass() : table{} {
    for (int b = 0; b < 256; ++b) {
      table[b] = b < 0x20 || b == '"' || b == '\\' ? 1 : (b >= 0x80 ? 2 : 0);
    }
  }
};
constexpr StringClass kStringClass;

// First position in [p, end) holding a quote, backslash, control or
// non-ASCII byte, or `end` when there is none.
inline std::size_t skip_plain(const char* data, std::size_t p, std::size_t end) {
  while (p + 16 <= end) {
    const unsigned k = first_special_of_16<true>(data + p);
    p += k;
    if (k < 16) return p;
  }
  while (p < end && kStringClass.table[static_cast<unsigned char>(data[p])] == 0) ++p;
  return p;
}

void append_utf8(std::string& out, std::uint32_t c) { ::velto::utf8::append(out, static_cast<char32_t>(c)); }

}  // namespace

// Cursor at the opening quote. Leaves `out` pointing into the document or
// into `scratch`. Most strings are plain ASCII without escapes: find the
// closing quote directly and leave everything else to the full scan.
bool Reader::parse_string(std::string_view& out, std::string& scratch) {
  const char* const data = doc_.data();
  const std::size_t p = skip_plain(data, pos_ + 1, end_);
  if (p < end_ && data[p] == '"') {
    out = std::string_view(data + pos_ + 1, p - pos_ - 1);
    pos_ = p + 1;
    return true;
  }
  return parse_string_slow(out, scratch);
}

bool Reader::parse_string_slow(std::string_view& out, std::string& scratch) {
  ++pos_;
  const char* const data = doc_.data();
  std::size_t run = pos_;  // start of the bytes not yet copied to scratch
  bool escaped = false;
  bool bad_utf8 = false;
  const std::string_view limited = doc_.substr(0, end_);
  for (;;) {
    pos_ = skip_plain(data, pos_, end_);
    if (pos_ >= end_) {
      pos_ = end_;
      return fail_at(end_, "EOF while parsing a string");
    }
    const auto byte = static_cast<unsigned char>(data[pos_]);
    if (byte >= 0x80) {
      char32_t c;
      const std::size_t len = utf8::decode_strict(limited, pos_, c);
      if (len == 0) {
        bad_utf8 = true;
        ++pos_;
      } else {
        pos_ += len;
      }
      continue;
    }
    if (byte == '"') {
      if (escaped) {
        scratch.append(data + run, pos_ - run);
        out = scratch;
      } else {
        out = doc_.substr(run, pos_ - run);
      }
      ++pos_;
      if (bad_utf8) return fail("invalid unicode code point");
      return true;
    }
    if (byte == '\\') {
      if (!escaped) {
        scratch.clear();
        escaped = true;
      }
      scratch.append(data + run, pos_ - run);
      ++pos_;
      if (!parse_escape(scratch)) return false;
      run = pos_;
      continue;
    }
    ++pos_;
    return fail("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

bool Reader::parse_hex4(std::uint16_t& out) {
  if (end_ - pos_ < 4) {
    pos_ = end_;
    return fail("EOF while parsing a string");
  }
  int value = 0;
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    const int h = ascii::hex_value(doc_[pos_ + static_cast<std::size_t>(k)]);
    if (h < 0) ok = false;
    value = value * 16 + (h < 0 ? 0 : h);
  }
  pos_ += 4;
  if (!ok) return fail("invalid escape");
  out = static_cast<std::uint16_t>(value);
  return true;
}

// Cursor just past the backslash.
bool Reader::parse_escape(std::string& scratch) {
  if (pos_ >= end_) return fail_at(end_, "EOF while parsing a string");
  const char c = doc_[pos_++];
  switch (c) {
    case '"': scratch += '"'; return true;
    case '\\': scratch += '\\'; return true;
    case '/': scratch += '/'; return true;
    case 'b': scratch += '\b'; return true;
    case 'f': scratch += '\f'; return true;
    case 'n': scratch += '\n'; return true;
    case 'r': scratch += '\r'; return true;
    case 't': scratch += '\t'; return true;
    case 'u': break;
    default: return fail("invalid escape");
  }
  std::uint16_t first = 0;
  if (!parse_hex4(first)) return false;
  if (first >= 0xDC00 && first <= 0xDFFF) return fail("lone leading surrogate in hex escape");
  if (first < 0xD800 || first > 0xDBFF) {
    append_utf8(scratch, first);
    return true;
  }
  // A leading surrogate needs a trailing one in the very next escape.
  for (const char want : {'\\', 'u'}) {
    if (pos_ >= end_) return fail_at(end_, "EOF while parsing a string");
    if (doc_[pos_++] != want) return fail("unexpected end of hex escape");
  }
  std::uint16_t second = 0;
  if (!parse_hex4(second)) return false;
  if (second < 0xDC00 || second > 0xDFFF) return fail("lone leading surrogate in hex escape");
  append_utf8(scratch, 0x10000u + ((std::uint32_t(first) - 0xD800u) << 10) + (std::uint32_t(second) - 0xDC00u));
  return true;
}

bool Reader::read_string_view(std::string_view& out, std::string& scratch, std::string_view expected) {
  if (failed_) return false;
  const int c = peek();
  if (c == -1) return fail_at_next("EOF while parsing a value");
  if (c != '"') return fail_invalid_type(expected);
  return parse_string(out, scratch);
}

bool Reader::read_string(std::string& out, std::string_view expected) {
  std::string scratch;
  std::string_view view;
  if (!read_string_view(view, scratch, expected)) return false;
  if (view.data() == scratch.data()) {
    out = std::move(scratch);
  } else {
    out.assign(view);
  }
  return true;
}

}  // namespace velto::json
