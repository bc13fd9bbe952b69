#include "i18n/runtime/arguments.h"

#include "decimal/wire_text.h"
#include "i18n/runtime/message_functions.h"
#include "json/records.h"
#include "json/writer.h"
#include "text/ascii.h"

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

}  // namespace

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
