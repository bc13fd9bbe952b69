// Authored Fluent patterns rewritten into the compiled text the runtime
// reads: variables wrapped in the runtime functions, formatting bound to a
// literal profile, references named by internal id, selects rewritten (see
// select_lowering.h), and one operation recorded per rewritten expression.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fluent/ast.h"
#include "i18n/artifact/compile_result.h"
#include "i18n/catalog/expression_span.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

struct GeneratedOperation {
  std::string kind;  // "scalar", "slot", "number", "datetime", "public-reference", "private-term", ...
  std::optional<std::string> detail;
  std::uint64_t authored_start = 0;  // in the lowered catalog's source
  std::uint64_t authored_end = 0;
  std::uint64_t generated_start = 0;  // in the lowered text
  std::uint64_t generated_end = 0;
  bool operator==(const GeneratedOperation&) const = default;
};

struct LoweredPattern {
  std::string text;                            // the pattern alone, without "id = " or the line feed
  std::vector<GeneratedOperation> operations;  // in the order of their generated ranges
};

// What one lowering reads. `catalog` indexes the catalog whose pattern is
// lowered: it locates errors and authored ranges, and names the private
// terms the pattern references.
struct LoweringContext {
  const OutputKey& output;  // its message id goes into every located error
  std::size_t catalog;
  const CandidateSelection& selection;
  const CatalogGraph& graph;
  const ParameterContract& contract;  // empty for a private term
};

// The whole pattern. A line feed of the authored text is written as the
// placeable { "\u000A" } and blanks that open the pattern as a string
// placeable, so every entry stays on one artifact line (select variants
// aside) and parses back to exactly the authored text.
I18nResult<LoweredPattern> lower_pattern(const fluent::Pattern& pattern, const LoweringContext& context);
// The same into `out`, emptied first but keeping its room: a caller
// lowering many patterns one after another reuses one buffer.
std::optional<I18nError> lower_pattern_reusing(LoweredPattern& out, const fluent::Pattern& pattern,
                                               const LoweringContext& context);

// One inline expression, without the surrounding "{ " and " }".
I18nResult<LoweredPattern> lower_inline_expression(const fluent::InlineExpression& expression,
                                                   const LoweringContext& context);

// Appends `text` and records it as one operation over the authored range.
void push_operation(LoweredPattern& pattern, std::string_view text, std::string_view kind,
                    std::optional<std::string> detail, ExpressionSpan authored);

// Appends a nested result, its operations shifted by the current length.
void append_lowered(LoweredPattern& pattern, const LoweredPattern& nested);

namespace lowering_detail {
// The writers shared by pattern and select lowering: they append straight
// into `out`, so nesting never copies a lowered text.
std::optional<I18nError> lower_pattern_into(LoweredPattern& out, const fluent::Pattern& pattern,
                                            const LoweringContext& context);
std::optional<I18nError> lower_inline_into(LoweredPattern& out, const fluent::InlineExpression& expression,
                                           const LoweringContext& context);
std::optional<I18nError> lower_select_into(LoweredPattern& out, const fluent::SelectExpression& select,
                                           const LoweringContext& context);
// An error located at [start, end) of the lowered catalog, for the output.
I18nError located(const LoweringContext& context, I18nErrorCode code, std::string message, std::uint64_t start,
                  std::uint64_t end);
}  // namespace lowering_detail

}  // namespace velto::i18n
