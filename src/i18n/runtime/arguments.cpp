#include "i18n/runtime/arguments.h"

#include "decimal/wire_text.h"
#include "i18n/runtime/message_functions.h"
#include "json/records.h"
#include "json/writer.h"
#include "text/ascii.h"

namespace velto::i18n::runtime {

namespace {

constexpr json::Field kTaggedArgFields[] = {{"type", true}, {"value", true}};

bool read_tagged_arg(json::Reader& r, TaggedArg& out) {
  return json::read_record(r, "TaggedArg", kTaggedArgFields, [&](std::size_t field) {
    return r.read_string(field == 0 ? out.type : out.value);
  });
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

bool read_argument_json(std::string_view text, ArgumentMap& out, std::string& error) {
  json::Reader r(text);
  ArgumentMap args;
  json::MapReader map(r);
  bool ok = map.begin();
  if (ok) {
    for (std::string name; map.next(name);) {
      TaggedArg arg;
      if (!read_tagged_arg(r, arg)) break;
      args.insert_or_assign(std::move(name), std::move(arg));
    }
    ok = map.finish() && r.finish_document();
  }
  if (!ok || r.failed()) {
    error = r.error().text();
    return false;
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
