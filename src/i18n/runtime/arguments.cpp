#include "i18n/runtime/arguments.h"

#include "decimal/wire_text.h"
#include "i18n/runtime/message_functions.h"
#include "json/records.h"
#include "json/string_scan.h"
#include "json/writer.h"
#include "text/ascii.h"
#include "text/utf8.h"

#include <algorithm>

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

// A cursor over args_json for the plain form; every step is false when the
// text leaves it.
class PlainScan {
 public:
  explicit PlainScan(std::string_view text) : s_(text) {}

  bool at_end() {
    skip_ws();
    return i_ == s_.size();
  }
  bool take(char c) {
    skip_ws();
    if (i_ == s_.size() || s_[i_] != c) return false;
    ++i_;
    return true;
  }
  bool peek_is(char c) {
    skip_ws();
    return i_ < s_.size() && s_[i_] == c;
  }
  // A string without escapes or control characters, valid UTF-8.
  bool string(std::string_view& out) {
    if (!take('"')) return false;
    const std::size_t start = i_;
    while (i_ < s_.size()) {
      if (i_ + 16 <= s_.size()) {
        const unsigned plain = json::first_special_of_16<true>(s_.data() + i_);
        i_ += plain;
        if (plain == 16) continue;
      }
      const auto b = static_cast<unsigned char>(s_[i_]);
      if (b == '"') {
        out = s_.substr(start, i_ - start);
        ++i_;
        return true;
      }
      if (b < 0x20 || b == '\\') return false;
      if (b < 0x80) {
        ++i_;
        continue;
      }
      char32_t c = 0;
      const int len = utf8::decode_strict(s_, i_, c);
      if (len == 0) return false;
      i_ += static_cast<std::size_t>(len);
    }
    return false;
  }

 private:
  void skip_ws() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// {"type": t, "value": v} in either order.
bool plain_tagged_arg(PlainScan& scan, ArgumentView& arg) {
  std::string_view first, second;
  if (!scan.take('{') || !scan.string(first) || !scan.take(':')) return false;
  std::string_view& first_value = first == "type" ? arg.type : arg.value;
  std::string_view& second_value = first == "type" ? arg.value : arg.type;
  if ((first != "type" && first != "value") || !scan.string(first_value) || !scan.take(',')) return false;
  if (!scan.string(second) || second == first || (second != "type" && second != "value")) return false;
  return scan.take(':') && scan.string(second_value) && scan.take('}');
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
  if (wire_type == "str") return true;
  if (wire_type == "int") return is_int_text(value);
  if (wire_type == "decimal") return decimal::split_numeric_text(value);
  if (wire_type == "datetime") return is_datetime_text(value);
  if (wire_type == "slot") return has_slot_marker_form(value);
  return false;
}

}  // namespace velto::i18n::runtime
