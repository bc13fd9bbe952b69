#include "json/reader.h"

#include <charconv>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/float_text.h"
#include "json/quoted_form.h"
#include "json/utf8.h"

namespace velto::json {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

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

// Offset of the first byte in [p, p + 16) that a string scan must look at
// (quote, backslash, control or non-ASCII), or 16 when there is none.
inline unsigned first_special_of_16(const char* p) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
  const __m128i low = _mm_set1_epi8(0x1F);
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, low), low);
  const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), control))) |
                        static_cast<unsigned>(_mm_movemask_epi8(v));
  return mask != 0 ? static_cast<unsigned>(__builtin_ctz(mask)) : 16u;
#else
  for (unsigned k = 0; k < 16; ++k) {
    if (kStringClass.table[static_cast<unsigned char>(p[k])] != 0) return k;
  }
  return 16u;
#endif
}

void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Number::describe() const {
  switch (type) {
    case Type::Unsigned: return "integer `" + std::to_string(u) + "`";
    case Type::Negative: return "integer `" + std::to_string(i) + "`";
    case Type::Float: return "floating point `" + float_text(f) + "`";
  }
  return {};
}

Reader::Reader(std::string_view document, int depth_budget)
    : doc_(document), pos_(0), end_(document.size()), depth_(depth_budget) {}

Reader::Reader(std::string_view doc, std::size_t pos, std::size_t end, int depth)
    : doc_(doc), pos_(pos), end_(end), depth_(depth) {}

Reader Reader::replay(const RawValue& value) const {
  return Reader(doc_, value.offset, value.offset + value.length, value.depth_budget);
}

// ---------------------------------------------------------------- failures

bool Reader::fail_at(std::size_t pos, std::string_view message) {
  if (failed_) return false;
  failed_ = true;
  error_.message.assign(message);
  error_.has_position = true;
  const std::string_view before = doc_.substr(0, pos);
  const std::size_t last_lf = before.rfind('\n');
  const std::size_t line_start = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  std::uint64_t lines = 1;
  for (const char* p = doc_.data(); (p = static_cast<const char*>(
                                          std::memchr(p, '\n', static_cast<std::size_t>(doc_.data() + line_start - p))));
       ++p) {
    ++lines;
  }
  error_.line = lines;
  error_.column = pos - line_start;
  return false;
}

bool Reader::fail(std::string_view message) { return fail_at(pos_, message); }

bool Reader::fail_at_next(std::string_view message) { return fail_at(pos_ < end_ ? pos_ + 1 : end_, message); }

bool Reader::fail_after_close(char close, std::string_view message) {
  skip_ws();
  if (pos_ < end_ && doc_[pos_] == close) {
    ++pos_;
    ++depth_;
  }
  return fail(message);
}

bool Reader::fail_invalid_type(std::string_view expected) {
  if (failed_) return false;
  skip_ws();
  if (pos_ >= end_) return fail_at_next("EOF while parsing a value");
  std::string found;
  switch (doc_[pos_]) {
    case 'n':
      ++pos_;
      if (!parse_ident("ull")) return false;
      found = "null";
      break;
    case 't':
      ++pos_;
      if (!parse_ident("rue")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      ++pos_;
      if (!parse_ident("alse")) return false;
      found = "boolean `false`";
      break;
    case '"': {
      std::string scratch;
      std::string_view s;
      if (!parse_string(s, scratch)) return false;
      found = "string ";
      append_quoted_form(found, s);
      break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: {
      const char c = doc_[pos_];
      if (c != '-' && !is_digit(c)) return fail_at_next("expected value");
      Number n;
      if (!parse_number(n)) return false;
      found = n.describe();
      break;
    }
  }
  std::string message = "invalid type: ";
  message += found;
  message += ", expected ";
  message += expected;
  return fail(message);
}

bool Reader::fail_invalid_value(const Number& found, std::string_view expected) {
  std::string message = "invalid value: ";
  message += found.describe();
  message += ", expected ";
  message += expected;
  return fail(message);
}

// ------------------------------------------------------------- white space

void Reader::skip_ws_slow() {
  while (pos_ < end_) {
    const char c = doc_[pos_];
    if (static_cast<unsigned char>(c) > ' ' || !is_ws(c)) return;
    ++pos_;
  }
}


bool Reader::finish_document() {
  if (failed_) return false;
  skip_ws();
  if (pos_ < end_) return fail_at_next("trailing characters");
  return true;
}

// ----------------------------------------------------------------- strings

// Cursor at the opening quote. Leaves `out` pointing into the document or
// into `scratch`. Most strings are plain ASCII without escapes: find the
// closing quote directly and leave everything else to the full scan.
bool Reader::parse_string(std::string_view& out, std::string& scratch) {
  const char* const data = doc_.data();
  std::size_t p = pos_ + 1;
  for (;;) {
    if (p + 16 <= end_) {
      const unsigned k = first_special_of_16(data + p);
      p += k;
      if (k < 16) break;
      continue;
    }
    while (p < end_ && kStringClass.table[static_cast<unsigned char>(data[p])] == 0) ++p;
    break;
  }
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
    for (;;) {
      if (pos_ + 16 <= end_) {
        const unsigned k = first_special_of_16(data + pos_);
        pos_ += k;
        if (k < 16) break;
        continue;
      }
      while (pos_ < end_ && kStringClass.table[static_cast<unsigned char>(data[pos_])] == 0) ++pos_;
      break;
    }
    if (pos_ >= end_) {
      pos_ = end_;
      return fail_at(end_, "EOF while parsing a string");
    }
    const auto byte = static_cast<unsigned char>(data[pos_]);
    if (byte >= 0x80) {
      char32_t c;
      const std::size_t len = decode_utf8(limited, pos_, c);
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
    const int h = hex_value(doc_[pos_ + static_cast<std::size_t>(k)]);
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

// ------------------------------------------------------------ idents, bool

bool Reader::parse_ident(std::string_view rest) {
  for (const char want : rest) {
    if (pos_ >= end_) return fail_at(end_, "EOF while parsing a value");
    if (doc_[pos_++] != want) return fail("expected ident");
  }
  return true;
}

bool Reader::read_bool(bool& out, std::string_view expected) {
  if (failed_) return false;
  const int c = peek();
  if (c == -1) return fail_at_next("EOF while parsing a value");
  if (c == 't') {
    ++pos_;
    out = true;
    return parse_ident("rue");
  }
  if (c == 'f') {
    ++pos_;
    out = false;
    return parse_ident("alse");
  }
  return fail_invalid_type(expected);
}

bool Reader::read_null(std::string_view expected) {
  if (failed_) return false;
  const int c = peek();
  if (c == -1) return fail_at_next("EOF while parsing a value");
  if (c == 'n') {
    ++pos_;
    return parse_ident("ull");
  }
  return fail_invalid_type(expected);
}

bool Reader::read_null_if_present(bool& was_null) {
  if (failed_) return false;
  was_null = peek() == 'n';
  if (!was_null) return true;
  ++pos_;
  return parse_ident("ull");
}

// ----------------------------------------------------------------- numbers

// Cursor at '-' or a digit.
bool Reader::parse_number(Number& out) {
  const std::size_t start = pos_;
  const bool negative = doc_[pos_] == '-';
  if (negative) ++pos_;
  if (pos_ >= end_) return fail_at(end_, "EOF while parsing a value");
  const char first = doc_[pos_++];
  std::uint64_t significand = 0;
  if (first == '0') {
    if (pos_ < end_ && is_digit(doc_[pos_])) return fail_at(pos_ + 1, "invalid number");
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    while (pos_ < end_ && is_digit(doc_[pos_])) {
      const auto digit = static_cast<std::uint64_t>(doc_[pos_] - '0');
      if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        return parse_float_token(start, out, negative);
      }
      significand = significand * 10 + digit;
      ++pos_;
    }
  } else {
    return fail("invalid number");
  }
  if (pos_ < end_ && (doc_[pos_] == '.' || doc_[pos_] == 'e' || doc_[pos_] == 'E')) {
    return parse_float_token(start, out, negative);
  }
  if (!negative) {
    out.type = Number::Type::Unsigned;
    out.u = significand;
  } else if (significand == 0 || significand > (std::uint64_t{1} << 63)) {
    // "-0" and integers below the 64-bit range read as floating point.
    out.type = Number::Type::Float;
    out.f = -static_cast<double>(significand);
  } else {
    out.type = Number::Type::Negative;
    out.i = static_cast<std::int64_t>(0 - significand);
  }
  return true;
}

// Reads the rest of a number that has a fraction, an exponent or more
// integer digits than 64 bits hold, and converts the whole token.
bool Reader::parse_float_token(std::size_t start, Number& out, bool negative) {
  while (pos_ < end_ && is_digit(doc_[pos_])) ++pos_;
  if (pos_ < end_ && doc_[pos_] == '.') {
    ++pos_;
    const std::size_t digits_start = pos_;
    while (pos_ < end_ && is_digit(doc_[pos_])) ++pos_;
    if (pos_ == digits_start) {
      if (pos_ < end_) return fail_at(pos_ + 1, "invalid number");
      return fail_at(end_, "EOF while parsing a value");
    }
  }
  const std::size_t mantissa_end = pos_;
  bool zero_exponent_overflow = false;
  if (pos_ < end_ && (doc_[pos_] == 'e' || doc_[pos_] == 'E')) {
    ++pos_;
    bool exponent_negative = false;
    if (pos_ < end_ && (doc_[pos_] == '+' || doc_[pos_] == '-')) exponent_negative = doc_[pos_++] == '-';
    if (pos_ >= end_) return fail_at(end_, "EOF while parsing a value");
    if (!is_digit(doc_[pos_++])) return fail("invalid number");
    std::int64_t exponent = doc_[pos_ - 1] - '0';
    while (pos_ < end_ && is_digit(doc_[pos_])) {
      exponent = exponent * 10 + (doc_[pos_++] - '0');
      if (exponent > std::numeric_limits<std::int32_t>::max()) {
        bool all_zero = true;
        for (std::size_t k = start; k < mantissa_end; ++k) {
          if (doc_[k] >= '1' && doc_[k] <= '9') all_zero = false;
        }
        if (!all_zero && !exponent_negative) return fail("number out of range");
        while (pos_ < end_ && is_digit(doc_[pos_])) ++pos_;
        zero_exponent_overflow = true;
        break;
      }
    }
  }
  out.type = Number::Type::Float;
  if (zero_exponent_overflow) {
    out.f = negative ? -0.0 : 0.0;
    return true;
  }
  double value = 0;
  const char* first = doc_.data() + start;
  const char* last = doc_.data() + pos_;
  const auto res = std::from_chars(first, last, value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow is an error; underflow reads as zero. Tell them apart by the
    // power of ten of the first significant digit.
    std::int64_t int_digits = 0;
    std::int64_t first_sig = -1;
    std::int64_t index = 0;
    bool in_fraction = false;
    std::size_t k = start + (negative ? 1 : 0);
    for (; k < mantissa_end; ++k) {
      const char c = doc_[k];
      if (c == '.') {
        in_fraction = true;
        continue;
      }
      if (first_sig < 0 && c != '0') first_sig = index;
      ++index;
      if (!in_fraction) ++int_digits;
    }
    std::int64_t exponent = 0;
    if (mantissa_end < pos_) {
      std::size_t e = mantissa_end + 1;
      const bool exponent_negative = doc_[e] == '-';
      if (doc_[e] == '+' || doc_[e] == '-') ++e;
      for (; e < pos_; ++e) exponent = exponent * 10 + (doc_[e] - '0');
      if (exponent_negative) exponent = -exponent;
    }
    if (first_sig >= 0 && int_digits - first_sig + exponent > 0) return fail("number out of range");
    out.f = negative ? -0.0 : 0.0;
    return true;
  }
  if (res.ec != std::errc() || res.ptr != last) return fail("invalid number");
  out.f = value;
  return true;
}

bool Reader::read_number(Number& out, std::string_view expected) {
  if (failed_) return false;
  const int c = peek();
  if (c == -1) return fail_at_next("EOF while parsing a value");
  if (c != '-' && !is_digit(static_cast<char>(c))) return fail_invalid_type(expected);
  return parse_number(out);
}

bool Reader::integer_from(const Number& n, std::int64_t lo, std::uint64_t hi, std::string_view expected,
                          bool& negative, std::uint64_t& magnitude) {
  switch (n.type) {
    case Number::Type::Float: {
      std::string message = "invalid type: ";
      message += n.describe();
      message += ", expected ";
      message += expected;
      return fail(message);
    }
    case Number::Type::Unsigned:
      if (n.u > hi) return fail_invalid_value(n, expected);
      negative = false;
      magnitude = n.u;
      return true;
    case Number::Type::Negative:
      if (n.i < lo) return fail_invalid_value(n, expected);
      negative = true;
      magnitude = static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(n.i);
      return true;
  }
  return false;
}

bool Reader::read_u64(std::uint64_t& out, std::string_view expected) {
  Number n;
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!read_number(n, expected) ||
      !integer_from(n, 0, std::numeric_limits<std::uint64_t>::max(), expected, negative, magnitude)) {
    return false;
  }
  out = magnitude;
  return true;
}

bool Reader::read_u32(std::uint32_t& out, std::string_view expected) {
  Number n;
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!read_number(n, expected) ||
      !integer_from(n, 0, std::numeric_limits<std::uint32_t>::max(), expected, negative, magnitude)) {
    return false;
  }
  out = static_cast<std::uint32_t>(magnitude);
  return true;
}

bool Reader::read_i64(std::int64_t& out, std::string_view expected) {
  Number n;
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!read_number(n, expected) || !integer_from(n, std::numeric_limits<std::int64_t>::min(),
                                                 std::numeric_limits<std::int64_t>::max(), expected, negative,
                                                 magnitude)) {
    return false;
  }
  out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool Reader::read_i32(std::int32_t& out, std::string_view expected) {
  std::int64_t wide = 0;
  Number n;
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!read_number(n, expected) || !integer_from(n, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max(), expected, negative,
                                                 magnitude)) {
    return false;
  }
  wide = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  out = static_cast<std::int32_t>(wide);
  return true;
}

// -------------------------------------------------------------- containers

bool Reader::enter_slow() {
  if (failed_) return false;
  if (--depth_ <= 0) return fail_at_next("recursion limit exceeded");
  ++pos_;
  return true;
}


Reader::Step Reader::next_member_slow(bool& first) {
  if (failed_) return Step::Failed;
  skip_ws();
  if (pos_ >= end_) return fail_at_next("EOF while parsing an object"), Step::Failed;
  char c = doc_[pos_];
  if (c == '}') return Step::End;
  if (first) {
    first = false;
    if (c == '"') return Step::Item;
    return fail_at_next("key must be a string"), Step::Failed;
  }
  if (c != ',') return fail_at_next("expected `,` or `}`"), Step::Failed;
  ++pos_;
  skip_ws();
  if (pos_ >= end_) return fail_at_next("EOF while parsing a value"), Step::Failed;
  c = doc_[pos_];
  if (c == '"') return Step::Item;
  if (c == '}') return fail_at_next("trailing comma"), Step::Failed;
  return fail_at_next("key must be a string"), Step::Failed;
}

Reader::Step Reader::next_element_slow(bool& first) {
  if (failed_) return Step::Failed;
  skip_ws();
  if (pos_ >= end_) return fail_at_next("EOF while parsing a list"), Step::Failed;
  const char c = doc_[pos_];
  if (c == ']') return Step::End;
  if (first) {
    first = false;
    return Step::Item;
  }
  if (c != ',') return fail_at_next("expected `,` or `]`"), Step::Failed;
  ++pos_;
  skip_ws();
  if (pos_ >= end_) return fail_at_next("EOF while parsing a value"), Step::Failed;
  if (doc_[pos_] == ']') return fail_at_next("trailing comma"), Step::Failed;
  return Step::Item;
}


Reader::Step Reader::next_key(bool& first, std::string_view& key, std::string& scratch) {
  const Step step = next_member(first);
  if (step != Step::Item) return step;
  if (!parse_string(key, scratch)) return Step::Failed;
  // The colon usually follows at once.
  if (pos_ < end_ && doc_[pos_] == ':') {
    ++pos_;
    return Step::Item;
  }
  return read_colon() ? Step::Item : Step::Failed;
}

bool Reader::read_colon_slow() {
  if (failed_) return false;
  skip_ws();
  if (pos_ >= end_) return fail_at_next("EOF while parsing an object");
  if (doc_[pos_] != ':') return fail_at_next("expected `:`");
  ++pos_;
  return true;
}

bool Reader::leave_object_slow() {
  if (failed_) return false;
  skip_ws();
  if (pos_ >= end_) return fail_at_next("EOF while parsing an object");
  const char c = doc_[pos_];
  if (c == '}') {
    ++pos_;
    ++depth_;
    return true;
  }
  if (c == ',') return fail_at_next("trailing comma");
  return fail_at_next("trailing characters");
}

bool Reader::leave_array_slow() {
  if (failed_) return false;
  skip_ws();
  if (pos_ >= end_) return fail_at_next("EOF while parsing a list");
  const char c = doc_[pos_];
  if (c == ']') {
    ++pos_;
    ++depth_;
    return true;
  }
  if (c == ',') {
    ++pos_;
    skip_ws();
    if (pos_ < end_ && doc_[pos_] == ']') return fail_at_next("trailing comma");
  }
  return fail_at_next("trailing characters");
}

// ---------------------------------------------------------- skip, capture

bool Reader::skip_value() {
  if (failed_) return false;
  // Iterative, so nesting costs no stack; `kinds` holds the open brackets.
  std::string kinds;
  std::string scratch;
  std::string_view text;
  for (;;) {
    // A value is expected here.
    skip_ws();
    if (pos_ >= end_) return fail_at_next("EOF while parsing a value");
    const char c = doc_[pos_];
    bool opened = false;
    switch (c) {
      case 'n':
        ++pos_;
        if (!parse_ident("ull")) return false;
        break;
      case 't':
        ++pos_;
        if (!parse_ident("rue")) return false;
        break;
      case 'f':
        ++pos_;
        if (!parse_ident("alse")) return false;
        break;
      case '"':
        if (!parse_string(text, scratch)) return false;
        break;
      case '[':
      case '{':
        if (!enter_object()) return false;
        kinds += c;
        opened = true;
        break;
      default: {
        if (c != '-' && !is_digit(c)) return fail_at_next("expected value");
        Number n;
        if (!parse_number(n)) return false;
        break;
      }
    }
    // Close finished containers until one has another item.
    bool first = opened;
    for (;;) {
      if (kinds.empty()) return true;
      const bool object = kinds.back() == '{';
      const Step step = object ? next_member(first) : next_element(first);
      if (step == Step::Failed) return false;
      if (step == Step::End) {
        if (!(object ? leave_object() : leave_array())) return false;
        kinds.pop_back();
        first = false;
        continue;
      }
      if (object && (!parse_string(text, scratch) || !read_colon())) return false;
      break;
    }
  }
}

bool Reader::capture_value(RawValue& out) {
  if (failed_) return false;
  skip_ws();
  out.offset = pos_;
  out.depth_budget = depth_;
  if (!skip_value()) return false;
  out.length = pos_ - out.offset;
  return true;
}

}  // namespace velto::json
