// The analyze_source document: a catalog's definitions and references with
// byte ranges, after the catalog check and the @param checks have passed.
#pragma once

#include <string>
#include <string_view>

#include "i18n/error/i18n_error.h"

namespace velto::i18n {

// {"schema_version":1,"definitions":[...],"references":[...]}, compact.
I18nResult<std::string> analyze_catalog_source(std::string_view path, std::string_view source);

}  // namespace velto::i18n
