#include "i18n/compiler/internal_ids.h"

#include <algorithm>
#include <tuple>

#include "crypto/sha256.h"

namespace velto::i18n {
namespace {

constexpr std::size_t kIdDigits = 20;

// The digest input of an id: its parts joined by NUL bytes, in a buffer
// kept per thread (one id is made per compiled entry).
std::string& id_input() {
  thread_local std::string input;
  // A huge path or id once must not stay resident on the thread.
  if (input.capacity() > (std::size_t{1} << 16)) std::string().swap(input);
  input.clear();
  return input;
}

std::string_view derived_id(std::string_view prefix, const std::string& input, InternalIdBuffer& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  static_assert(sizeof("velto-term-") - 1 + kIdDigits <= std::tuple_size_v<InternalIdBuffer>);
  const crypto::Sha256Digest digest = crypto::sha256(input);
  char* at = std::copy(prefix.begin(), prefix.end(), out.begin());
  for (std::size_t i = 0; i < kIdDigits / 2; ++i) {
    *at++ = kHex[digest[i] >> 4];
    *at++ = kHex[digest[i] & 0xF];
  }
  return std::string_view(out.data(), static_cast<std::size_t>(at - out.data()));
}

std::string_view derived_id(std::string_view prefix, std::string_view version, std::string_view bundle_locale,
                            std::string_view name, const std::string* attribute, const CheckedCatalog& catalog,
                            InternalIdBuffer& out) {
  std::string& input = id_input();
  for (std::string_view part : {version, bundle_locale}) {
    input += part;
    input += '\0';
  }
  input += name;
  if (attribute != nullptr) {
    input += '.';
    input += *attribute;
  }
  input += '\0';
  for (std::string_view part : {std::string_view(catalog.package), std::string_view(catalog.layer)}) {
    input += part;
    input += '\0';
  }
  input += catalog.path;
  return derived_id(prefix, input, out);
}

}  // namespace

std::string_view output_internal_id(std::string_view bundle_locale, const OutputKey& output,
                                    const CheckedCatalog& catalog, InternalIdBuffer& out) {
  // The output's name ("id" or "id.attribute") is written in place.
  return derived_id("velto-", "v1", bundle_locale, output.message_id, output.attribute ? &*output.attribute : nullptr,
                    catalog, out);
}

std::string_view private_term_id(std::string_view bundle_locale, std::string_view term_id,
                                 const CheckedCatalog& catalog, InternalIdBuffer& out) {
  return derived_id("velto-term-", "v1-term", bundle_locale, term_id, nullptr, catalog, out);
}

std::string output_internal_id(std::string_view bundle_locale, const OutputKey& output, const CheckedCatalog& catalog) {
  InternalIdBuffer out;
  return std::string(output_internal_id(bundle_locale, output, catalog, out));
}

std::string private_term_id(std::string_view bundle_locale, std::string_view term_id, const CheckedCatalog& catalog) {
  InternalIdBuffer out;
  return std::string(private_term_id(bundle_locale, term_id, catalog, out));
}

std::string exact_variant_key(std::string_view canonical_value) {
  // A project's plural selects repeat a few exact values ([0], [1]) in every
  // locale: the last key made on the thread is kept and given again.
  thread_local std::string last_value;
  thread_local std::string last_key;
  if (!last_key.empty() && canonical_value == last_value) return last_key;
  std::string key = "exact-" + crypto::sha256_hex(canonical_value);
  // A huge value once is not kept resident on the thread.
  constexpr std::size_t kKeptValue = 64;
  if (canonical_value.size() <= kKeptValue) {
    last_value.assign(canonical_value);
    last_key = key;
  }
  return key;
}

}  // namespace velto::i18n
