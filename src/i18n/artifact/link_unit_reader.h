// Reading and verifying the link units a compile request names: each must
// be exactly what a compatible compiler wrote (schema, compiler version,
// semantic revision, digests and ids, leaves, no bidi controls); its
// catalogs then join the compile as already checked catalogs.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "fluent/ast.h"
#include "i18n/artifact/compile_result.h"
#include "i18n/artifact/link_unit.h"
#include "i18n/catalog/checked_catalog.h"
#include "i18n/error/i18n_error.h"
#include "i18n/request/compile_request.h"
#include "json/error.h"
#include "json/reader.h"

namespace velto::i18n {

// The `catalogs` array: records of exactly seven keys (unknown keys
// refused) or seven values. Each record's layout must be one a writer makes
// and every leaf of its parse must lie on the layout's character boundaries.
bool read_link_catalogs(json::Reader& reader, std::vector<LinkCatalog>& out);

// The whole document; only white space may follow it.
bool read_link_unit(std::string_view text, LinkUnit& out, json::ReadError& error);

// The first text element holding a bidi control (in the pattern and in every
// select variant below it), else the first string literal whose decoded
// value holds one; located on the catalog's layout, `label` as message id.
std::optional<I18nError> check_pattern_bidi(const fluent::Pattern& pattern, const LinkCatalog& catalog,
                                            std::string_view label);

// Takes the request's link units over, verifies each in order, appends its
// packages to the request's and returns its catalogs, unit by unit, under
// the layer and precedence of their input. The first failure ends it.
I18nResult<std::vector<CheckedCatalog>> load_link_units(CompileRequest& request);

}  // namespace velto::i18n
