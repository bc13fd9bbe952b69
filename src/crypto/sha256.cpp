#include "crypto/sha256.h"

// SHA256_Init and its kin are deprecated in favour of EVP, which stays in
// use for the streamed digests; the one-shot digest of short input keeps
// the direct functions (see sha256()). Defined before any OpenSSL header.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdlib>

namespace velto::crypto {

namespace {

// EVP_sha256() is looked up in the provider tables (under a lock) by every
// digest that names it; fetched once, the algorithm is used directly.
const EVP_MD* sha256_md() {
  static const EVP_MD* const md = [] {
    EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (fetched == nullptr) std::abort();
    return fetched;
  }();
  return md;
}

}  // namespace

Sha256Digest sha256(std::string_view bytes) {
  // The compiler hashes a short id per compiled entry: the low-level
  // digest takes about 80 ns for one, the EVP layer's dispatch around it
  // (provider calls, context reset and cleanse) about 190.
  SHA256_CTX ctx;
  Sha256Digest digest{};
  // These cannot fail for SHA-256 short of a broken library.
  if (SHA256_Init(&ctx) != 1 || SHA256_Update(&ctx, bytes.data(), bytes.size()) != 1 ||
      SHA256_Final(digest.data(), &ctx) != 1) {
    std::abort();
  }
  return digest;
}

std::string hex_lower(const Sha256Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(digest.size() * 2, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0xF];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) { return hex_lower(sha256(bytes)); }

// As with the one-shot digest, a failure here means a broken library.
Sha256Stream::Sha256Stream() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_ == nullptr || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), sha256_md(), nullptr) != 1) {
    std::abort();
  }
}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256Stream::update(std::string_view bytes) {
  if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), bytes.data(), bytes.size()) != 1) std::abort();
}

Sha256Digest Sha256Stream::finish() {
  Sha256Digest digest{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest.data(), &size) != 1 || size != digest.size()) {
    std::abort();
  }
  return digest;
}

}  // namespace velto::crypto
