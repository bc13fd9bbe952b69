// Link units made and linked in code, for the link-unit tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "compile_fixture.h"
#include "i18n/compiler/link_unit_compile.h"

namespace velto::i18n::testing {

// compile_link_unit with a cold cache, the unit's text ("" after a failure,
// which fails the test).
inline std::string must_compile_unit(CompileRequest r) {
  CompilerCache cache;
  I18nResult<std::string> unit = compile_link_unit(cache, std::move(r));
  EXPECT_TRUE(unit.ok()) << (unit.ok() ? "" : unit.error().code + " " + unit.error().message);
  return unit.ok() ? unit.value() : std::string();
}

// A compile of `app` that links `unit` (its packages come from the unit).
inline I18nResult<CompileResult> link(std::string unit, std::vector<CatalogSpec> catalogs = {},
                                      std::string layer = "linked", std::int32_t precedence = 0) {
  CompileRequest r = request({"en"}, {package("app", "en")}, std::move(catalogs));
  r.link_units.push_back({std::move(unit), std::move(layer), precedence});
  CompilerCache cache;
  return compile_catalog_graph(cache, std::move(r));
}

inline CompileRequest lib_request(std::string source) {
  return request({"en"}, {package("lib", "en", {"hello"})}, {catalog("lib/en.ftl", "lib", "en", std::move(source))});
}

}  // namespace velto::i18n::testing
