#include "json/writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <utility>

#include "json/string_scan.h"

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

// Writes the escaped bytes of `text` (no quotes) at `dst`, which has room
// for 6 * size bytes; returns the end.
char* write_escaped(char* dst, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    const char* run = p;
    while (p + 16 <= end) {
      const unsigned k = first_special_of_16<false>(p);
      p += k;
      if (k < 16) break;
    }
    if (p + 16 > end) {
      while (p < end && kEscape.table[static_cast<unsigned char>(*p)] == 0) ++p;
    }
    if (p != run) {  // an empty view may have no data pointer at all
      std::memcpy(dst, run, static_cast<std::size_t>(p - run));
      dst += p - run;
    }
    if (p == end) return dst;
    const auto b = static_cast<unsigned char>(*p++);
    const char esc = kEscape.table[b];
    *dst++ = '\\';
    if (esc == 'u') {
      *dst++ = 'u';
      *dst++ = '0';
      *dst++ = '0';
      *dst++ = kHex[b >> 4];
      *dst++ = kHex[b & 0xF];
    } else {
      *dst++ = esc;
    }
  }
}

// Writes `text` as a JSON string at `dst`, which has room for 2 + 6 * size
// bytes; returns the end.
char* write_json_string(char* dst, std::string_view text) {
  *dst++ = '"';
  const std::size_t n = text.size();
  if (n >= 3 && n < 16) {
    // Short strings: one padded block decides; the room left (1 + 6n) takes
    // a 16-byte store.
    char block[16] = {};
    copy_bytes(block, text.data(), n);
    if (first_special_of_16<false>(block) >= n) {
      std::memcpy(dst, block, 16);
      dst += n;
      *dst++ = '"';
      return dst;
    }
  }
  dst = write_escaped(dst, text);
  *dst++ = '"';
  return dst;
}

// Long strings are escaped piece by piece, so the room asked for stays
// small even for a text of many megabytes.
constexpr std::size_t kPiece = 1 << 16;

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  std::size_t used = out.size();
  out.resize(used + 2 + 6 * std::min(text.size(), kPiece));
  out[used++] = '"';
  for (std::size_t at = 0; at < text.size(); at += kPiece) {
    const std::string_view piece = text.substr(at, kPiece);
    if (out.size() - used < 6 * piece.size() + 1) out.resize(used + 6 * piece.size() + 1);
    used = static_cast<std::size_t>(write_escaped(out.data() + used, piece) - out.data());
  }
  out.resize(used + 1);
  out[used] = '"';
}

Writer::Writer(std::size_t capacity) { grow(capacity); }

Writer::Writer(std::string_view text) { append(text); }

Writer::Writer(std::function<void(std::string_view)> sink, std::size_t piece) : sink_(std::move(sink)) { grow(piece); }

void Writer::flush() {
  if (sink_ && len_ > 0) sink_(text());
  len_ = 0;
}

void Writer::grow(std::size_t n) {
  // Nothing past len_ is pending when room is asked for, so the text so far
  // can go to the sink first.
  if (sink_ && len_ > 0) {
    flush();
    if (cap_ >= n) return;
  }
  std::size_t size = cap_ < 64 ? 128 : cap_ * 2;
  while (size - len_ < n) size *= 2;
  char* const grown = static_cast<char*>(std::realloc(buf_.get(), size));
  if (grown == nullptr) throw std::bad_alloc();
  buf_.release();
  buf_.reset(grown);
  cap_ = size;
}

std::string Writer::take() {
  std::string out(buf_.get(), len_);
  len_ = 0;
  comma_ = false;
  return out;
}

void Writer::append(std::string_view bytes) {
  copy_bytes(room(bytes.size()), bytes.data(), bytes.size());
  len_ += bytes.size();
}

void Writer::put_string_escaped(std::string_view text) {
  if (text.size() <= kPiece) {
    char* const start = room(2 + 6 * text.size());
    len_ += static_cast<std::size_t>(write_json_string(start, text) - start);
    return;
  }
  put('"');
  for (std::size_t at = 0; at < text.size(); at += kPiece) {
    const std::string_view piece = text.substr(at, kPiece);
    char* const start = room(6 * piece.size());
    len_ += static_cast<std::size_t>(write_escaped(start, piece) - start);
  }
  put('"');
}

void Writer::key(std::string_view name) {
  separate();
  put_string(name);
  put(':');
  comma_ = false;
}

void Writer::plain_string(std::string_view text) {
  separate();
  char* dst = room(text.size() + 2);
  *dst++ = '"';
  copy_bytes(dst, text.data(), text.size());
  dst[text.size()] = '"';
  len_ += text.size() + 2;
}

void Writer::i64(std::int64_t value) {
  separate();
  char* const start = room(20);
  len_ += static_cast<std::size_t>(std::to_chars(start, start + 20, value).ptr - start);
}

void Writer::raw(std::string_view json) {
  separate();
  append(json);
}

}  // namespace velto::json
