#include "template_parser/lang/python_module.h"

#include <algorithm>

namespace velto::template_parser::lang {

namespace {

bool is_bracketed(const HostValue& v) {
  return v.kind == HostValue::Kind::Tuple || v.kind == HostValue::Kind::List || v.kind == HostValue::Kind::Call;
}

// Brackets the value's rendering nests; texts are string literals, whose
// brackets the tokenizer does not count.
std::size_t bracket_depth(const HostValue& v) {
  if (!is_bracketed(v)) return 0;
  std::size_t inner = 0;
  for (const auto& item : v.items) inner = std::max(inner, bracket_depth(item));
  return inner + 1;
}

class BodyFunctions {
 public:
  // Moves the deep lists inside `v` (and `v` itself, when it is one) into
  // functions; returns the brackets `v` nests afterwards.
  std::size_t lift(HostValue& v) {
    if (!is_bracketed(v)) return 0;
    std::size_t inner = 0;
    for (auto& item : v.items) inner = std::max(inner, lift(item));
    if (v.kind != HostValue::Kind::List || inner + 1 <= kPythonBodyFunctionDepth) return inner + 1;
    const std::string name = "_body_" + std::to_string(++count_);
    definitions_ += "    def " + name + "():\n        return " + render_host_list(v.items) + "\n";
    v = HostValue::raw(name + "()");
    return 1;
  }
  const std::string& definitions() const { return definitions_; }

 private:
  std::size_t count_ = 0;
  std::string definitions_;
};

}  // namespace

std::string python_module(std::vector<HostValue> items) {
  std::size_t depth = 1;
  for (const auto& item : items) depth = std::max(depth, bracket_depth(item) + 1);
  if (depth <= kPythonMaxBrackets)
    return "def generate_template():\n    body = " + render_host_list(items) + "\n    return body\n";
  BodyFunctions functions;
  for (auto& item : items) functions.lift(item);
  return "def generate_template():\n" + functions.definitions() + "    body = " + render_host_list(items) +
         "\n    return body\n";
}

}  // namespace velto::template_parser::lang
