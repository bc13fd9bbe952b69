// Byte ranges of whole expressions, rebuilt from the leaf ranges of the
// Fluent source tree and the text they index. A failure means the tree and
// the text disagree: code I18N_INTERNAL_SOURCE_MAP, no location.
#pragma once

#include <cstdint>
#include <string_view>

#include "fluent/ast.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

struct ExpressionSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const ExpressionSpan&, const ExpressionSpan&) = default;
};

I18nResult<ExpressionSpan> find_expression_span(const fluent::InlineExpression& expression, std::string_view text);

// For a select: from its selector to the end of its last variant's content.
I18nResult<ExpressionSpan> find_select_span(const fluent::Expression& expression, std::string_view text);

// Just past the ")" closing the call whose callee name ends at `offset`.
I18nResult<std::uint64_t> find_call_close(std::string_view text, std::uint64_t offset);

}  // namespace velto::i18n
