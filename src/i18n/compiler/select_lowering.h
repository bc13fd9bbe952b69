// Select expressions: a select on a "str" variable stays a plain Fluent
// select; one on an "int" or "Decimal" variable, or on NUMBER($v, type:
// "ordinal"), becomes a select on VELTO_PLURAL whose exact numeric keys are
// renamed to generated identifier keys passed in its exact option.
#pragma once

#include "fluent/ast.h"
#include "i18n/compiler/pattern_lowering.h"

namespace velto::i18n {

// Without the surrounding "{ " and " }"; the text ends with a line feed.
I18nResult<LoweredPattern> lower_select_expression(const fluent::SelectExpression& select,
                                                   const LoweringContext& context);

}  // namespace velto::i18n
