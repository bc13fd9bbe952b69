/*
 * Turns the place a definition comes from into a fixed-length id. Both named forms pass their
 * parts to one helper, which joins them into a single digest input, and a second helper hashes
 * that input and writes prefix and hex digits into the caller's buffer. The overloads that return
 * a string run the same path on a local buffer, so both kinds give equal ids for equal arguments.
 */
#include "i18n/compiler/internal_ids.h"

#include <algorithm>
#include <tuple>

#include "crypto/sha256.h"

namespace velto::i18n {
namespace {

// Two digits come from each digest byte, so the count must be even; 20 digits use the first 10
// bytes.
constexpr std::size_t kIdDigits = 20;

std::string_view derived_id(std::string_view prefix, std::string_view input, InternalIdBuffer& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Checked against the longer prefix: 11 characters and 20 digits make 31, within the buffer's
  // 32.
  static_assert(sizeof("velto-term-") - 1 + kIdDigits <= std::tuple_size_v<InternalIdBuffer>);
  const crypto::Sha256Digest digest = crypto::sha256(input);
  char* at = std::copy(prefix.begin(), prefix.end(), out.begin());
  for (std::size_t i = 0; i < kIdDigits / 2; ++i) {
    *at++ = kHex[digest[i] >> 4];
    *at++ = kHex[digest[i] & 0xF];
  }
  // The view points into `out` and has no terminating NUL, so it holds only until the buffer is
  // reused or destroyed.
  return std::string_view(out.data(), static_cast<std::size_t>(at - out.data()));
}

// The digest input of an id: its parts joined by NUL bytes (the name and
// attribute by a dot), written on the stack when short, as nearly all are
// (one id is made per compiled entry).
std::string_view derived_id(std::string_view prefix, std::string_view version, std::string_view bundle_locale,
                            std::string_view name, const std::string* attribute, const CheckedCatalog& catalog,
                            InternalIdBuffer& out) {
  // Without an attribute the dot and the text are both empty: `menu` stays `menu`, while attribute
  // `title` makes it `menu.title`.
  const std::string_view dot_attribute = attribute != nullptr ? std::string_view(".") : std::string_view();
  const std::string_view attribute_text = attribute != nullptr ? std::string_view(*attribute) : std::string_view();
  // The explicit length keeps the NUL; built from the literal alone, the view would be empty and
  // neighbouring parts would run together.
  const std::string_view nul("\0", 1);
  const std::string_view parts[] = {version,        nul, bundle_locale,   nul, name,          dot_attribute,
                                    attribute_text, nul, catalog.package, nul, catalog.layer, nul,
                                    catalog.path};
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  char on_stack[256];
  std::string on_heap;
  // An input of exactly 256 bytes still fits on the stack; from 257 on, the comma expression sizes
  // the string before its data is taken.
  char* const input = size <= sizeof(on_stack) ? on_stack : (on_heap.resize(size), on_heap.data());
  char* at = input;
  for (const std::string_view part : parts) at = std::copy(part.begin(), part.end(), at);
  return derived_id(prefix, std::string_view(input, size), out);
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

// The text itself is hashed, so `1` and `1.0` would give different keys: callers must pass one
// spelling per number.
std::string exact_variant_key(std::string_view canonical_value) {
  return "exact-" + crypto::sha256_hex(canonical_value);
}

}  // namespace velto::i18n
