#pragma once
// The locale library's uses of ICU. ICU's allocations pass through ours
// (icu_memory/icu_memory.h): while a reserve of address space is held, a
// failed allocation gives the reserve back and is tried again, so ICU never
// sees one. Every public use of the library first makes sure the reserve is
// held (MemoryError when there is no room for it) and ends in MemoryError
// when an allocation failed meanwhile, so that nothing made in that time is
// returned or kept. The first use also makes the tables that ICU makes once
// per process (library_warm_up.h): a process that never uses the library
// does not pay for them.

#include <atomic>
#include <cstdint>
#include <utility>

#include "icu_memory/icu_memory.h"
#include "icu_memory/light_use.h"

namespace velto::i18n::icu_memory {

using ::velto::icu_memory::fail_allocations;
using ::velto::icu_memory::failure_count;
using ::velto::icu_memory::PendingFailures;
using ::velto::icu_memory::reserve_held;

namespace detail {
using ::velto::icu_memory::detail::out_of_memory;
// Makes the tables on the first call, then holds the reserve, marked
// prepared; false when there is no room for either, or when the tables
// could not be made.
bool prepare() noexcept;
}  // namespace detail

// One use of the library from a public entry. Nested uses are fine.
class LibraryUse : public ::velto::icu_memory::UseWatch {
 public:
  // Throws std::bad_alloc when the reserve is given back and there is no
  // room to hold it again, or when the library's once-made tables are not
  // made (for good once the library saw one of their allocations fail).
  [[gnu::always_inline]] LibraryUse() {
    if (!::velto::icu_memory::detail::g_prepared.load(std::memory_order_acquire) && !detail::prepare())
      detail::out_of_memory();
  }
};

// `work()` as one use of the library, inlined (icu_memory/light_use.h).
template <class Work>
[[gnu::always_inline]] inline auto use_library(Work&& work) {
  return ::velto::icu_memory::run_as<LibraryUse>(std::forward<Work>(work));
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

}  // namespace velto::i18n::icu_memory
