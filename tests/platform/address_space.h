// For tests that run a statement in a fresh child process under an
// address-space limit just above the child's size (GoogleTest's threadsafe
// death tests re-run the test binary, so no heap or thread of an earlier
// test is left in it).
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace velto::platform::test {

// Sanitizers reserve far more address space than any limit a test sets.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kLimitsApply = false;
#else
inline constexpr bool kLimitsApply = true;
#endif

// Limits the process to its present size and `room` bytes more.
inline bool limit_address_space(std::size_t room) {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return false;
  unsigned long pages = 0;
  const bool read = std::fscanf(statm, "%lu", &pages) == 1;
  std::fclose(statm);
  if (!read) return false;
  const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
  const rlimit rl{limit, limit};
  return setrlimit(RLIMIT_AS, &rl) == 0;
}

}  // namespace velto::platform::test
