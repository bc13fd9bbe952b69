#pragma once
// The locale library's allocations pass through ours, installed as this
// library loads. The library does not always survive an allocation that
// fails (it crashes using structures it did not finish, or reports another
// status, or gives a wrong text), so it never sees one while a reserve of
// address space is held: a failed allocation gives the reserve back and is
// tried again. Every public use of the library first makes sure the reserve
// is held (MemoryError when there is no room for it) and ends in MemoryError
// when an allocation failed meanwhile, so that nothing made in that time is
// returned or kept. The first use also makes the tables that the library
// makes once per process (library_warm_up.h): a process that never uses the
// library does not pay for them.

#include <atomic>
#include <cstdint>
#include <utility>

namespace velto::i18n::icu_memory {

namespace detail {
// Inline below: every formatting call reads them, so they cost a load each.
extern std::atomic<std::uint64_t> g_failures;
// The library's once-made tables are made and the reserve is held (when the
// library took our allocation functions; without them there is none).
extern std::atomic<bool> g_ready;
// Makes the tables on the first call, then holds the reserve; false when
// there is no room for either, or when the tables could not be made.
bool prepare() noexcept;
// std::bad_alloc, out of line: the checks below are inlined into every use.
[[noreturn, gnu::cold]] void out_of_memory();
}  // namespace detail

// How many of the library's allocations have failed in this process.
inline std::uint64_t failure_count() noexcept { return detail::g_failures.load(std::memory_order_relaxed); }

// Whether the reserve is held now: a failure gives it back, and the next
// use of the library holds it again.
bool reserve_held() noexcept;

// One use of the library from a public entry. Nested uses are fine.
class LibraryUse {
 public:
  // Throws std::bad_alloc when the reserve is given back and there is no
  // room to hold it again, or when the library's once-made tables are not
  // made (for good once the library saw one of their allocations fail).
  [[gnu::always_inline]] LibraryUse() : start_(failure_count()) {
    if (!detail::g_ready.load(std::memory_order_acquire) && !detail::prepare()) detail::out_of_memory();
  }
  LibraryUse(const LibraryUse&) = delete;
  LibraryUse& operator=(const LibraryUse&) = delete;

  // Whether one of the library's allocations failed since the use began. A
  // failure on another thread at the same time counts too: memory ran out
  // either way.
  bool failed() const noexcept { return failure_count() != start_; }
  // Whatever the library answered, the answer of a use that ran out of
  // memory is neither trusted nor kept.
  [[gnu::always_inline]] void finish() const {
    if (failed()) detail::out_of_memory();
  }

 private:
  std::uint64_t start_;
};

// `work()` as one use of the library. Inlined, with `work` where it can
// be (a lambda marked always_inline), so that the use adds no call.
template <class Work>
[[gnu::always_inline]] inline auto use_library(Work&& work) {
  const LibraryUse use;
  auto out = std::forward<Work>(work)();
  use.finish();
  return out;
}

// For caches of what the library made: true when an allocation failed since
// the last time it was asked (or since it was made), and so the cache is to
// be emptied: what it kept may have been made, or changed inside the
// library, while memory ran out.
class FailureEpoch {
 public:
  bool moved() noexcept {
    const std::uint64_t now = failure_count();
    if (now == seen_) return false;
    seen_ = now;
    return true;
  }

 private:
  std::uint64_t seen_ = failure_count();
};

// Tests only: of the library's next allocations, let `skip` succeed, then
// fail `count` of them (UINT64_MAX: every one after), each as an allocation
// the system refuses; (0, 0) ends it. A failure gives the reserve back, and
// none is made up until a use of the library holds it again. Returns what
// was left of the previous request: allocations to let through, failures
// to make.
struct PendingFailures {
  std::uint64_t skip = 0;
  std::uint64_t count = 0;
};
PendingFailures fail_allocations(std::uint64_t skip, std::uint64_t count) noexcept;

}  // namespace velto::i18n::icu_memory
