// The only findings that do not stop a compile: a public message whose
// source definition uses a variable without an @param declaration, when
// that catalog's policy is "warning".
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "fluent/ast.h"
#include "i18n/artifact/compile_result.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

// One "velto.i18n.missing-param-type" warning per undeclared variable,
// sorted stably by path, start and message id.
I18nResult<std::vector<CompilerDiagnostic>> report_missing_param_types(const CatalogGraph& graph);

}  // namespace velto::i18n
