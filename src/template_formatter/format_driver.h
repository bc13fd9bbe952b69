// The one operation behind format_template: format to a fixed point, then
// prove the result before returning it. The same text must come out of a
// second run; the contract projection must not change; the output must
// parse, keep its template and markup comments, the bytes under protected
// ranges and the bodies of raw elements; and formatting it again must change
// nothing. The formatter refuses rather than returns what it cannot prove.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "template_formatter/comment_inventory.h"
#include "template_formatter/formatter_error.h"
#include "template_formatter/plan.h"
#include "template_formatter/python_bridge.h"
#include "template_parser/parser/parse_error.h"

namespace velto::template_formatter {

// A test bridge into verification: it is shown the output plan (the plan of
// the formatted text) before the stages that read it, and may change it, so
// that tests can make those stages refuse. (When no pass changed the text,
// that plan is the first plan too.) The formatter itself passes none.
class VerificationBridge {
 public:
  virtual ~VerificationBridge() = default;
  virtual void output_plan(StructuralPlan& plan) const = 0;
};

FormatResult<std::string> format_and_verify(std::string_view source,
                                            const PythonBridge& python = builtin_python_bridge());
// The same, with the source size from which the work is spread over threads
// given (tests use 0 to take the threaded order on small inputs), and a
// test bridge into verification when not null.
FormatResult<std::string> format_and_verify(std::string_view source, const PythonBridge& python,
                                            std::size_t concurrent_size,
                                            const VerificationBridge* verification = nullptr);

// The template and markup comments of an inventory as (kind, whole source
// text), sorted by kind then text bytes: a multiset. The texts are views of
// the inventory's.
std::vector<std::pair<CommentKind, std::string_view>> canonical_comment_inventory(const CommentInventory& inventory);

// The text under each range (a view of `text`), in range order; a range off
// the text's character boundaries fails with SourceInvariant.
FormatResult<std::vector<std::string_view>> collect_protected_bytes(const std::vector<ProtectedRange>& ranges,
                                                                    std::string_view text);

// The contract stage: the projections of `source` and `formatted` must be
// equal. A mismatch shows both, each capped.
FormatStatus check_layout_contract(std::string_view source, std::string_view formatted);

// "formatted template did not reparse: " and the parse error's text.
FormatterError output_reparse_error(const template_parser::TemplateParseError& error);

}  // namespace velto::template_formatter
