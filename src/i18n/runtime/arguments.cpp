#include "i18n/runtime/arguments.h"

#include "decimal/wire_text.h"
#include "i18n/runtime/message_functions.h"
#include "i18n/runtime/value_checks.h"
#include "json/records.h"
#include "json/writer.h"
#include "text/ascii.h"
#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velto::i18n::runtime {

namespace {

constexpr json::Field kTaggedArgFields[] = {{"type", true}, {"value", true}};

// A string read as a view: of the document when it has no escapes, else
// of a copy kept in `storage`.
bool read_kept_string(json::Reader& r, std::string_view& out, std::string& scratch,
                      std::forward_list<std::string>& storage) {
  if (!r.read_string_view(out, scratch)) return false;
  const std::string_view doc = r.document();
  if (out.data() < doc.data() || out.data() > doc.data() + doc.size()) out = storage.emplace_front(out);
  return true;
}

// -?(0|[1-9][0-9]*), minus zero refused.
bool is_int_text(std::string_view s) {
  if (s.starts_with('-')) {
    s.remove_prefix(1);
    if (s == "0") return false;
  }
  if (s.empty() || (s.front() == '0' && s.size() > 1)) return false;
  for (const char c : s) {
    if (!ascii::is_digit(c)) return false;
  }
  return true;
}

// ASCII only, a "T", and a final "Z" or a sign after the first "T".
bool is_datetime_text(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  const std::size_t t = s.find('T');
  if (t == std::string_view::npos) return false;
  if (s.back() == 'Z') return true;
  return s.find_first_of("+-", t + 1) != std::string_view::npos;
}

// What a byte is to the plain scan: inside a string (plain, the closing
// quote, the lead of a UTF-8 sequence, or refused: a control character or
// a backslash), and between tokens (JSON white space or not).
enum ByteClass : unsigned char { kPlainByte, kQuoteByte, kLeadByte, kRefusedByte };
constexpr std::array<unsigned char, 256> kStringBytes = [] {
  std::array<unsigned char, 256> out{};
  for (int b = 0; b < 256; ++b) {
    out[b] = b < 0x20 || b == '\\' ? kRefusedByte : b == '"' ? kQuoteByte : b >= 0x80 ? kLeadByte : kPlainByte;
  }
  return out;
}();

// A cursor over args_json for the plain form; every step is false when the
// text leaves it. All inline: one call reads the whole document.
class PlainScan {
 public:
  explicit PlainScan(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  [[gnu::always_inline]] bool at_end() {
    skip_ws();
    return p_ == end_;
  }
  [[gnu::always_inline]] bool take(char c) {
    if (p_ != end_ && *p_ == c) {  // compact JSON: no white space first
      ++p_;
      return true;
    }
    skip_ws();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  // The exact bytes of `literal` next (no white space first).
  [[gnu::always_inline]] bool take_literal(std::string_view literal) {
    if (static_cast<std::size_t>(end_ - p_) < literal.size() || std::memcmp(p_, literal.data(), literal.size()) != 0) {
      return false;
    }
    p_ += literal.size();
    return true;
  }
  [[gnu::always_inline]] bool peek_is(char c) {
    skip_ws();
    return p_ != end_ && *p_ == c;
  }
  // A string without escapes or control characters, valid UTF-8.
  [[gnu::always_inline]] bool string(std::string_view& out) {
    if (!take('"')) return false;
    const char* const start = p_;
    const char* q = p_;
    for (;;) {
      while (q != end_ && kStringBytes[static_cast<unsigned char>(*q)] == kPlainByte) ++q;
      if (q == end_) return false;
      const unsigned char kind = kStringBytes[static_cast<unsigned char>(*q)];
      if (kind == kQuoteByte) break;
      if (kind != kLeadByte || !skip_utf8(q)) return false;
    }
    out = std::string_view(start, static_cast<std::size_t>(q - start));
    p_ = q + 1;
    return true;
  }

 private:
  [[gnu::always_inline]] void skip_ws() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\t' || *p_ == '\r')) ++p_;
  }
  // Past one well-formed UTF-8 sequence at q; false when there is none.
  bool skip_utf8(const char*& q) const {
    char32_t c = 0;
    const int len = utf8::decode_strict(std::string_view(q, static_cast<std::size_t>(end_ - q)), 0, c);
    q += len;
    return len != 0;
  }

  const char* p_;
  const char* const end_;
};

// Which member a TaggedArg key names: 0 type, 1 value, -1 another.
[[gnu::always_inline]] inline int tagged_member(std::string_view key) {
  if (key.size() == 4 && std::memcmp(key.data(), "type", 4) == 0) return 0;
  if (key.size() == 5 && std::memcmp(key.data(), "value", 5) == 0) return 1;
  return -1;
}

// {"type": t, "value": v} in either order.
[[gnu::always_inline]] inline bool plain_tagged_arg(PlainScan& scan, ArgumentView& arg) {
  std::string_view key;
  // What a JSON writer without spaces gives, member names compared at once.
  if (scan.take_literal("{\"type\":")) {
    if (!scan.string(arg.type)) return false;
    if (scan.take_literal(",\"value\":")) return scan.string(arg.value) && scan.take('}');
    return scan.take(',') && scan.string(key) && tagged_member(key) == 1 && scan.take(':') && scan.string(arg.value) &&
           scan.take('}');
  }
  if (!scan.take('{') || !scan.string(key) || !scan.take(':')) return false;
  const int first = tagged_member(key);
  if (first < 0 || !scan.string(first == 0 ? arg.type : arg.value) || !scan.take(',')) return false;
  if (!scan.string(key) || tagged_member(key) != 1 - first || !scan.take(':')) return false;
  return scan.string(first == 0 ? arg.value : arg.type) && scan.take('}');
}

}  // namespace

bool read_plain_argument_views(std::string_view text, std::span<ArgumentView> room, std::size_t& count) {
  PlainScan scan(text);
  count = 0;
  if (!scan.take('{')) return false;
  if (!scan.peek_is('}')) {
    do {
      if (count == room.size()) return false;
      ArgumentView& arg = room[count++];
      if (!scan.string(arg.name) || !scan.take(':') || !plain_tagged_arg(scan, arg)) return false;
    } while (scan.take(','));
  }
  if (!scan.take('}') || !scan.at_end()) return false;
  // Sorted by name, stably; of equal names the later record stays.
  for (std::size_t i = 1; i < count; ++i) {
    for (std::size_t j = i; j > 0 && room[j].name < room[j - 1].name; --j) std::swap(room[j], room[j - 1]);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + 1 < count && room[i + 1].name == room[i].name) continue;
    room[kept++] = room[i];
  }
  count = kept;
  return true;
}

bool read_argument_views(std::string_view text, std::vector<ArgumentView>& out, std::forward_list<std::string>& storage,
                         std::string& error) {
  json::Reader r(text);
  out.clear();
  std::string scratch;
  // The outer map read in place (as json::MapReader does) so that names
  // without escapes stay views of the text.
  bool ok = false;
  const int c = r.peek();
  if (c == -1) {
    r.fail_at_next("EOF while parsing a value");
  } else if (c != '{') {
    r.fail_invalid_type("a map");
  } else if (r.enter_object()) {
    bool first = true;
    std::string key_scratch;
    for (;;) {
      ArgumentView arg;
      if (r.next_key(first, arg.name, key_scratch) != json::Reader::Step::Item) break;
      const std::string_view doc = r.document();
      if (arg.name.data() < doc.data() || arg.name.data() > doc.data() + doc.size()) {
        arg.name = storage.emplace_front(arg.name);
      }
      const bool read = json::read_record(r, "TaggedArg", kTaggedArgFields, [&](std::size_t field) {
        return read_kept_string(r, field == 0 ? arg.type : arg.value, scratch, storage);
      });
      if (!read) break;
      out.push_back(arg);
    }
    ok = !r.failed() && r.leave_object() && r.finish_document();
  }
  if (!ok || r.failed()) {
    error = r.error().text();
    return false;
  }
  // By name; of equal names the later record wins.
  std::stable_sort(out.begin(), out.end(),
                   [](const ArgumentView& a, const ArgumentView& b) { return a.name < b.name; });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i + 1 < out.size() && out[i + 1].name == out[i].name) continue;
    out[kept++] = out[i];
  }
  out.resize(kept);
  return true;
}

bool read_argument_json(std::string_view text, ArgumentMap& out, std::string& error) {
  std::vector<ArgumentView> views;
  std::forward_list<std::string> storage;
  if (!read_argument_views(text, views, storage, error)) return false;
  ArgumentMap args;
  for (const ArgumentView& v : views) {
    args.emplace_hint(args.end(), std::string(v.name), TaggedArg{std::string(v.type), std::string(v.value)});
  }
  out = std::move(args);
  return true;
}

std::string write_argument_json(const ArgumentMap& args) {
  json::Writer w;
  w.begin_object();
  for (const auto& [name, arg] : args) {
    w.key(name);
    w.begin_object();
    w.plain_key("type");
    w.string(arg.type);
    w.plain_key("value");
    w.string(arg.value);
    w.end_object();
  }
  w.end_object();
  return w.take();
}

bool has_wire_form(std::string_view wire_type, std::string_view value) {
  if (same_text(wire_type, "str")) return true;
  if (same_text(wire_type, "int")) return is_int_text(value);
  if (same_text(wire_type, "decimal")) return decimal::split_numeric_text(value);
  if (same_text(wire_type, "datetime")) return is_datetime_text(value);
  if (same_text(wire_type, "slot")) return has_slot_marker_form(value);
  return false;
}

}  // namespace velto::i18n::runtime
