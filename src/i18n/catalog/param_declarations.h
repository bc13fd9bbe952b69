// `@param` declarations in the comment attached to a message, and the check
// that every declared variable is used.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fluent/ast.h"
#include "i18n/error/i18n_error.h"
#include "i18n/request/compile_request.h"

namespace velto::i18n {

struct ParamDeclaration {
  std::string type_name;  // str, int, Decimal, datetime or Slot
  std::optional<std::string> description;
  std::uint64_t start = 0;  // the declaration line's range in the catalog text
  std::uint64_t end = 0;
  friend bool operator==(const ParamDeclaration&, const ParamDeclaration&) = default;
};

// Variable name (without "$") to its declaration, ordered byte-wise.
using ParamDeclarations = std::map<std::string, ParamDeclaration>;

// True for the five supported type names, spelled exactly.
bool is_param_type(std::string_view type_name);

I18nResult<ParamDeclarations> parse_param_declarations(const fluent::Message& message, const CatalogSpec& catalog);

// The same, reduced to variable name -> type name.
I18nResult<std::map<std::string, std::string>> collect_param_declarations(const fluent::Message& message,
                                                                          const CatalogSpec& catalog);

// The located error of one declaration line.
I18nError param_diagnostic(I18nErrorCode code, std::string text, const CatalogSpec& catalog,
                           const fluent::Message& message, std::uint64_t start, std::uint64_t end);

// The first declared name that neither the value nor any attribute uses.
std::optional<I18nError> check_unused_params(const fluent::Message& message,
                                             const std::map<std::string, std::string>& declared,
                                             const CatalogSpec& catalog);

}  // namespace velto::i18n
