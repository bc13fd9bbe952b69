// A bridge that remembers the answers of another within one formatting run.
// Each pass of a run plans the whole text again, and most expressions come
// back unchanged at the same width: their formatting is looked up, not
// redone. An answer serves every width its bridge says gives that very
// answer. Only bridges whose answers are pure are memoized; any other is
// asked every time. The memory is bounded: past its budget of bytes of keys
// and answers it starts over. Two runs on two threads may share one memo: a
// lock guards the memory (never held while the inner bridge works).
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "template_formatter/python_bridge.h"

namespace velto::template_formatter {

class MemoizedPythonBridge final : public PythonBridge {
 public:
  static constexpr std::size_t kMemoryBudget = std::size_t{64} << 20;

  explicit MemoizedPythonBridge(const PythonBridge& inner, std::size_t budget = kMemoryBudget)
      : inner_(inner), memoize_(inner.answers_are_pure()), budget_(budget) {}

  FormatResult<std::string> format_python_expression(std::string_view text, std::size_t width,
                                                     std::string_view newline) const override;
  FormatResult<std::string> format_python_expression_over_widths(std::string_view text, std::size_t width,
                                                                 std::string_view newline,
                                                                 WidthRange& same) const override;
  std::string place_expression_tag(std::string_view formatted, std::size_t column, std::string_view newline,
                                   bool tag_spans_lines) const override;
  bool expression_has_suppression_comment(std::string_view text) const override;
  bool same_expression_comments(const pyast::ParsedSource& a, const pyast::ParsedSource& b) const override;
  bool answers_are_pure() const override { return memoize_; }

 private:
  // Keys are looked up by view, without building a string.
  struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct ViewEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
  };
  template <class T>
  using ViewMap = std::unordered_map<std::string, T, ViewHash, ViewEqual>;

  struct Answer {
    WidthRange widths;
    FormatResult<std::string> result;
  };
  // Most texts are asked at widths that one answer serves: it is kept in
  // place, any other beside it.
  struct Answers {
    Answer first;
    std::vector<Answer> more;
  };

  // True when it started over.
  bool make_room(std::size_t bytes) const;

  const PythonBridge& inner_;
  const bool memoize_;
  const std::size_t budget_;
  mutable std::mutex lock_;  // over the memory below
  // By newline, then text: the answers with the widths each serves.
  mutable ViewMap<Answers> formatted_[3];
  mutable ViewMap<bool> suppressed_;
  mutable std::size_t held_ = 0;  // bytes of keys and answers kept
};

}  // namespace velto::template_formatter
