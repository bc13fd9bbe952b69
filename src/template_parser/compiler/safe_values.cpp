/*
 * Chooses how template text is carried into generated Python: as a plain Text or Quoted value when
 * that form can hold it, otherwise as a raw literal from python_string_literal. Single values are
 * checked when built; merged texts are checked in one go by make_texts_safe after the list is
 * finished.
 */
#include "template_parser/compiler/safe_values.h"

#include <cstring>

namespace velto::template_parser::compiler {

using lang::HostValue;

namespace {

bool needs_literal_for_text(std::string_view text) { return std::memchr(text.data(), '\0', text.size()) != nullptr; }

bool needs_literal_for_quoted(std::string_view text) {
  for (char c : text)
    if (c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\0') return true;
  return false;
}

}  // namespace

std::string python_string_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  out += '"';
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      // Two hex digits are fixed, so a digit that follows stays separate; with "\0" and then "1"
      // Python would read one octal escape.
      case '\0': out += "\\x00"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

HostValue safe_text(std::string text) {
  if (needs_literal_for_text(text)) return HostValue::raw(python_string_literal(text));
  return HostValue::text_value(std::move(text));
}

HostValue safe_quoted(std::string text) {
  if (needs_literal_for_quoted(text)) return HostValue::raw(python_string_literal(text));
  return HostValue::quoted(std::move(text));
}

void make_texts_safe(std::vector<HostValue>& items) {
  // Raw items are left alone, so a second run changes nothing.
  for (auto& item : items)
    if (item.kind == HostValue::Kind::Text && needs_literal_for_text(item.text))
      item = HostValue::raw(python_string_literal(item.text));
}

HostValue quoted_names(std::vector<std::string> names) {
  std::vector<HostValue> items;
  items.reserve(names.size());
  for (auto& n : names) items.push_back(safe_quoted(std::move(n)));
  return HostValue::tuple(std::move(items));
}

}  // namespace velto::template_parser::compiler
