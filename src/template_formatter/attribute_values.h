// Python inside attribute values: `c-for` clauses, `<c-fill>` data bindings,
// expression attributes and `#c-key`, formatted inside their quotes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "template_formatter/formatter_error.h"
#include "template_formatter/plan.h"
#include "template_formatter/plan_memo.h"
#include "template_formatter/protected_ranges.h"
#include "template_formatter/python_bridge.h"
#include "template_parser/ast.h"

namespace velto::template_formatter {

struct AttributeValueContext {
  std::size_t column = 0;  // the element's indent; own-line attributes stand at column + 2
  std::string_view newline;
  std::uint64_t base = 0;  // of the walked text inside the document
  const ProtectedCover* protected_ranges = nullptr;
  const PythonBridge* python = nullptr;
  PlanMemo* memo = nullptr;  // kept only while the bridge's answers are pure
};

// A reformatted value: [start, end) (document offsets) becomes `text`.
struct ValueRewrite {
  std::string text;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// Appends one rewrite per reformatted value. The paths follow the parser's
// own exact tests: a key the parser kept as a plain attribute (such as
// `C-FOR`) is never rewritten.
FormatStatus format_attribute_values(const template_parser::HtmlStartTag& tag, const AttributeValueContext& context,
                                     std::vector<ValueRewrite>& rewrites);

}  // namespace velto::template_formatter
