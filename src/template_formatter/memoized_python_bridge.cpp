/*
 * Answers formatting and suppression questions from memory where it can and asks the wrapped
 * bridge otherwise. A formatting lookup goes by newline, then text, then width; a miss releases
 * the lock, computes, and takes the lock again to store. Both kinds of answer draw on one byte
 * count, so overflow from either empties both. Tag placement and comment comparison are passed
 * straight on.
 */
#include "template_formatter/memoized_python_bridge.h"

namespace velto::template_formatter {

namespace {

// The memory of each newline sequence the formatter passes; any other
// newline is passed through unremembered.
int newline_slot(std::string_view newline) {
  // The result indexes `formatted_`, so a further newline here needs a further map there.
  if (newline == "\n") return 0;
  if (newline == "\r\n") return 1;
  if (newline == "\r") return 2;
  return -1;
}

}  // namespace

FormatResult<std::string> MemoizedPythonBridge::format_python_expression(std::string_view text, std::size_t width,
                                                                         std::string_view newline) const {
  WidthRange same;
  return format_python_expression_over_widths(text, width, newline, same);
}

FormatResult<std::string> MemoizedPythonBridge::format_python_expression_over_widths(std::string_view text,
                                                                                     std::size_t width,
                                                                                     std::string_view newline,
                                                                                     WidthRange& same) const {
  const int slot = memoize_ ? newline_slot(newline) : -1;
  if (slot < 0) return inner_.format_python_expression_over_widths(text, width, newline, same);
  auto& memory = formatted_[slot];
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (auto found = memory.find(text); found != memory.end()) {
      // Both ends are inclusive: an answer for widths 40 to 60 serves 60, while 61 is a miss that
      // adds another answer under the same text.
      const auto serves = [width](const Answer& a) { return a.widths.low <= width && width <= a.widths.high; };
      const Answers& answers = found->second;
      const Answer* a = serves(answers.first) ? &answers.first : nullptr;
      for (auto it = answers.more.begin(); !a && it != answers.more.end(); ++it) {
        if (serves(*it)) a = &*it;
      }
      if (a) {
        same = a->widths;
        // The copy is made while the lock is held, since another thread may clear the maps once it
        // is released.
        return a->result;
      }
    }
  }
  auto answer = inner_.format_python_expression_over_widths(text, width, newline, same);
  // A bridge's word on the widths is trusted only where it includes `width`.
  if (!(same.low <= width && width <= same.high)) same = WidthRange{width, width};
  const std::lock_guard<std::mutex> hold(lock_);
  // Looked up afresh because another thread may have added this text or emptied the map while the
  // lock was free.
  auto found = memory.find(text);
  // Failures are remembered too, counted by their message.
  std::size_t bytes = (answer.ok() ? answer.value().size() : answer.error().message.size()) + sizeof same;
  if (found == memory.end()) bytes += text.size();
  // `make_room` has to come first: when it returns true, `found` is dangling, and the short
  // circuit keeps it from being used.
  if (make_room(bytes) || found == memory.end()) {
    memory.try_emplace(std::string(text), Answers{Answer{same, answer}, {}});
  } else {
    found->second.more.push_back(Answer{same, answer});
  }
  return answer;
}

// Call with `lock_` held. With a budget of 100 and 90 held, 20 more bytes clear everything and
// leave the count at 20, for the entry the caller then stores.
bool MemoizedPythonBridge::make_room(std::size_t bytes) const {
  held_ += bytes;
  if (held_ <= budget_) return false;
  for (auto& memory : formatted_) memory.clear();
  suppressed_.clear();
  held_ = bytes;
  return true;
}

std::string MemoizedPythonBridge::place_expression_tag(std::string_view formatted, std::size_t column,
                                                       std::string_view newline, bool tag_spans_lines) const {
  return inner_.place_expression_tag(formatted, column, newline, tag_spans_lines);
}

bool MemoizedPythonBridge::expression_has_suppression_comment(std::string_view text) const {
  if (!memoize_) return inner_.expression_has_suppression_comment(text);
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (auto found = suppressed_.find(text); found != suppressed_.end()) return found->second;
  }
  const bool answer = inner_.expression_has_suppression_comment(text);
  const std::lock_guard<std::mutex> hold(lock_);
  // Done before the insertion, or starting over would drop the new entry while still counting its
  // bytes.
  make_room(text.size());
  suppressed_.emplace(std::string(text), answer);
  return answer;
}

bool MemoizedPythonBridge::same_expression_comments(const pyast::ParsedSource& a, const pyast::ParsedSource& b) const {
  return inner_.same_expression_comments(a, b);
}

}  // namespace velto::template_formatter
