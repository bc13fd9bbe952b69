// The 'fmt: off' / 'fmt: on' / 'fmt: skip' directives, resolved while the
// layout walk visits each body, start tag and end tag, turned into protected
// ranges that no edit may touch.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "template_formatter/formatter_error.h"
#include "template_formatter/plan.h"
#include "template_formatter/protected_ranges.h"
#include "template_parser/ast.h"

namespace velto::template_formatter {

enum class Directive : std::uint8_t { None, Off, On, Skip };

// A template comment whose value, without white space at its ends, is
// exactly "fmt: off", "fmt: on" or "fmt: skip".
Directive directive_of(const template_parser::Comment& comment);

// Appends protected ranges to the plan and to the cover that answers
// questions about them during the walk.
class Protector {
 public:
  Protector(std::vector<ProtectedRange>& ranges, ProtectedCover& cover) : ranges_(ranges), cover_(cover) {}
  void protect(std::uint64_t start, std::uint64_t end, bool from_skip = false);
  const ProtectedCover& cover() const { return cover_; }

 private:
  std::vector<ProtectedRange>& ranges_;
  ProtectedCover& cover_;
};

// "fmt: off" disables, "fmt: on" enables; anything else leaves the state.
FormatResult<bool> apply_suppression_directive(const template_parser::Comment& comment, std::uint64_t base,
                                               bool enabled);

// One element or gap comment of a body, in document offsets.
struct SuppressionItem {
  Span span;
  const template_parser::Comment* comment = nullptr;  // null for an element
  std::size_t element = 0;                            // index in the body
  bool is_skip_target = false;                        // a node, an expression or a text showing a character
  bool protect_whole = false;                         // an expression or a text
};

// Items sorted by (start, end). Sets each element's enabled flag and returns
// the state at the body's end.
FormatResult<bool> suppress_body(const std::vector<SuppressionItem>& items, Span body, std::uint64_t base,
                                 bool inherited, std::vector<bool>& element_enabled, Protector& protector);

// One attribute or comment of a start tag, in document offsets.
struct TagSuppressionItem {
  Span span;
  const template_parser::Comment* comment = nullptr;  // null for an attribute
  std::size_t attribute = 0;
  std::optional<Span> nested_text;  // a template value's nested text, walked on its own
};

FormatStatus suppress_start_tag(const std::vector<TagSuppressionItem>& items, std::uint64_t name_end,
                                std::uint64_t delimiter_start, std::uint64_t base, bool enabled,
                                std::vector<bool>& attribute_enabled, Protector& protector);

FormatStatus suppress_end_tag(const template_parser::HtmlEndTag& tag, std::uint64_t base, bool enabled,
                              Protector& protector);

}  // namespace velto::template_formatter
