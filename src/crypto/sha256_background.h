#pragma once
// Sha256Background: the SHA-256 of pieces handed over while more are still
// being produced. With a thread, pieces are hashed on it while the caller
// goes on writing the next ones; without one (or when no thread can be
// started) each piece is hashed at once. The digest is the same either way.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "crypto/sha256.h"

namespace velto::crypto {

class Sha256Background {
 public:
  explicit Sha256Background(bool threaded);
  // Stops the thread; pieces not hashed yet are dropped.
  ~Sha256Background();
  Sha256Background(const Sha256Background&) = delete;
  Sha256Background& operator=(const Sha256Background&) = delete;

  // The bytes are read later, on the thread: they must stay in place and
  // unchanged until wait(), finish() or the destructor returns.
  void update(std::string_view bytes);
  // The same for bytes the caller goes on to overwrite: they are copied
  // first, one after another into one buffer of the stream's own; when it
  // has no room left, this waits for the hasher before copying. The buffer
  // holds kCopyBytes, or the largest piece when that is more.
  void update_copy(std::string_view bytes);
  // Returns once every piece handed over so far is hashed.
  void wait();
  // Ends the stream; no update may follow.
  Sha256Digest finish();

 private:
  struct Worker;
  Sha256Stream stream_;
  std::unique_ptr<Worker> worker_;  // null when hashing in the caller's thread
  // Enough for the caller to run well ahead of a hasher of like speed; a
  // ring of separate copies would keep each at the largest piece it held.
  static constexpr std::size_t kCopyBytes = std::size_t{1} << 20;
  std::string copies_;           // update_copy's buffer, never moved while pieces wait in it
  std::size_t copies_used_ = 0;  // bytes of it handed over since the last wait
};

}  // namespace velto::crypto
