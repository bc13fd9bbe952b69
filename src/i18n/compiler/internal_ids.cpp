#include "i18n/compiler/internal_ids.h"

#include "crypto/sha256.h"

namespace velto::i18n {
namespace {

constexpr std::size_t kIdDigits = 20;

std::string derived_id(std::string_view prefix, std::string_view version, std::string_view bundle_locale,
                       std::string_view name, const CheckedCatalog& catalog) {
  std::string input;
  input.reserve(version.size() + bundle_locale.size() + name.size() + catalog.package.size() + catalog.layer.size() +
                catalog.path.size() + 5);
  for (std::string_view part : {version, bundle_locale, name, std::string_view(catalog.package),
                                std::string_view(catalog.layer)}) {
    input += part;
    input += '\0';
  }
  input += catalog.path;
  std::string id(prefix);
  id += std::string_view(crypto::sha256_hex(input)).substr(0, kIdDigits);
  return id;
}

}  // namespace

std::string output_internal_id(std::string_view bundle_locale, const OutputKey& output, const CheckedCatalog& catalog) {
  return derived_id("velto-", "v1", bundle_locale, output_name(output), catalog);
}

std::string private_term_id(std::string_view bundle_locale, std::string_view term_id, const CheckedCatalog& catalog) {
  return derived_id("velto-term-", "v1-term", bundle_locale, term_id, catalog);
}

std::string exact_variant_key(std::string_view canonical_value) {
  return "exact-" + crypto::sha256_hex(canonical_value);
}

}  // namespace velto::i18n
