// The projection of one Python fragment of a template (an expression tag's
// text, an expression-kind attribute value, a wrapped c-for clause): its
// comparable form, and each comment pinned to the code tokens around it, so
// a comment may move with its line's white space but not elsewhere in the
// code.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "template_formatter/projection.h"

namespace velto::template_formatter {

// `label` names the fragment's place: "template expression", "attribute
// expression" or "c-for clause". Fails with PythonProjectionFailed when the
// fragment does not parse, naming the parser's message and byte range.
// The projections of the Python fragments one verification met, by text: a
// template repeats its expressions, and the caller's text and the formatted
// one share most of them. Failures are not kept. Bounded memory.
class PythonProjectionMemo {
 public:
  static constexpr std::size_t kMemoryBudget = std::size_t{16} << 20;
  const PythonValue* find(std::string_view fragment) const;
  void keep(std::string_view fragment, const PythonValue& value);
  // The one-line renderings of template expressions' projections.
  const std::string* find_item_text(std::string_view fragment) const;
  void keep_item_text(std::string_view fragment, const std::string& text);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  bool make_room(std::size_t bytes);

  std::unordered_map<std::string, PythonValue, Hash, std::equal_to<>> kept_;
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> item_texts_;
  std::size_t held_ = 0;
};

ProjectionResult<PythonValue> project_python_expression(std::string_view fragment, std::string_view label,
                                                        PythonProjectionMemo* memo = nullptr);

// The payload of a template expression's item: the one-line rendering of
// its projection as a value.
ProjectionResult<std::string> project_expression_item_text(std::string_view fragment,
                                                           PythonProjectionMemo* memo = nullptr);

}  // namespace velto::template_formatter
