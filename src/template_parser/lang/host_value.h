// Host values: the compiler's description of a template's output, rendered
// here into Python source text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velto::template_parser::lang {

struct HostValue {
  enum class Kind : std::uint8_t { Raw, Text, Quoted, Int, Bool, Tuple, List, Call };
  Kind kind = Kind::Raw;
  std::string text;              // Raw, Text, Quoted; the name of a Call
  std::uint64_t number = 0;      // Int
  bool flag = false;             // Bool
  std::vector<HostValue> items;  // Tuple, List; the arguments of a Call

  static HostValue raw(std::string t) { return {Kind::Raw, std::move(t), 0, false, {}}; }
  static HostValue text_value(std::string t) { return {Kind::Text, std::move(t), 0, false, {}}; }
  static HostValue quoted(std::string t) { return {Kind::Quoted, std::move(t), 0, false, {}}; }
  static HostValue integer(std::uint64_t n) { return {Kind::Int, {}, n, false, {}}; }
  static HostValue boolean(bool b) { return {Kind::Bool, {}, 0, b, {}}; }
  static HostValue tuple(std::vector<HostValue> v) { return {Kind::Tuple, {}, 0, false, std::move(v)}; }
  static HostValue list(std::vector<HostValue> v) { return {Kind::List, {}, 0, false, std::move(v)}; }
  static HostValue call(std::string name, std::vector<HostValue> args) {
    return {Kind::Call, std::move(name), 0, false, std::move(args)};
  }
};

// The Python list display of the items: "[a, b,]", or "[]".
std::string render_host_list(const std::vector<HostValue>& items);
// Each item's rendering, in order.
std::vector<std::string> render_host_value(const std::vector<HostValue>& items);

}  // namespace velto::template_parser::lang
