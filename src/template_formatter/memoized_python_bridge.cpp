#include "template_formatter/memoized_python_bridge.h"

namespace velto::template_formatter {

FormatResult<std::string> MemoizedPythonBridge::format_python_expression(std::string_view text, std::size_t width,
                                                                         std::string_view newline) const {
  if (!memoize_) return inner_.format_python_expression(text, width, newline);
  // Width and newline first, at fixed sizes, so no two arguments share a key.
  key_.assign(reinterpret_cast<const char*>(&width), sizeof width);
  key_.push_back(static_cast<char>(newline.size()));
  key_.append(newline);
  key_.append(text);
  if (auto found = formatted_.find(key_); found != formatted_.end()) return found->second;
  auto answer = inner_.format_python_expression(text, width, newline);
  make_room(key_.size() + (answer.ok() ? answer.value().size() : answer.error().message.size()));
  formatted_.emplace(key_, answer);
  return answer;
}

void MemoizedPythonBridge::make_room(std::size_t bytes) const {
  held_ += bytes;
  if (held_ <= budget_) return;
  formatted_.clear();
  suppressed_.clear();
  held_ = bytes;
}

std::string MemoizedPythonBridge::place_expression_tag(std::string_view formatted, std::size_t column,
                                                       std::string_view newline, bool tag_spans_lines) const {
  return inner_.place_expression_tag(formatted, column, newline, tag_spans_lines);
}

bool MemoizedPythonBridge::expression_has_suppression_comment(std::string_view text) const {
  if (!memoize_) return inner_.expression_has_suppression_comment(text);
  key_.assign(text);
  if (auto found = suppressed_.find(key_); found != suppressed_.end()) return found->second;
  const bool answer = inner_.expression_has_suppression_comment(text);
  make_room(key_.size());
  suppressed_.emplace(key_, answer);
  return answer;
}

bool MemoizedPythonBridge::same_expression_comments(const pyast::ParsedSource& a, const pyast::ParsedSource& b) const {
  return inner_.same_expression_comments(a, b);
}

}  // namespace velto::template_formatter
