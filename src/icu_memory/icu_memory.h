#pragma once
// ICU's allocations pass through ours, installed as this library loads. ICU
// does not always survive an allocation that fails (it crashes using
// structures it did not finish, reports another status, gives a wrong text
// or keeps the failure of a first data load for good), so it never sees one
// while a reserve of address space is held: a failed allocation gives the
// reserve back and is tried again. Each use of ICU holds the reserve first
// and ends in std::bad_alloc when an allocation failed meanwhile
// (light_use.h here; the locale library's own use in i18n/icu/).

#include <unicode/utypes.h>

#include <atomic>
#include <cstdint>

namespace velto::icu_memory {

namespace detail {
// Inline below: every use reads them, so they cost a load each.
extern std::atomic<std::uint64_t> g_failures;
extern std::atomic<bool> g_reserve_held;
// Set with the reserve by a user that has made what it makes once
// (hold_reserve(true)); a failure clears it as it gives the reserve back.
extern std::atomic<bool> g_prepared;
// std::bad_alloc, out of line: the checks are inlined into every use.
[[noreturn, gnu::cold]] void out_of_memory();
}  // namespace detail

// How many of ICU's allocations have failed in this process.
inline std::uint64_t failure_count() noexcept { return detail::g_failures.load(std::memory_order_relaxed); }

// How many failed again after the reserve was given back: ICU saw those.
std::uint64_t failures_seen() noexcept;

// Whether the reserve is held now: a failure gives it back, and the next
// use holds it again.
inline bool reserve_held() noexcept { return detail::g_reserve_held.load(std::memory_order_acquire); }

// Holds the reserve, and marks `prepared` with it; false when there is no
// room for it. When ICU refused our functions there is no reserve: true.
bool hold_reserve(bool prepared) noexcept;

// std::bad_alloc when a failed status from ICU comes of memory running out:
// ICU said so, or it saw an allocation fail, and may keep that failure for
// good.
void check_status(UErrorCode status);

// Tests only: of ICU's next allocations, let `skip` succeed, then fail
// `count` of them (UINT64_MAX: every one after), each as an allocation the
// system refuses; (0, 0) ends it. A failure gives the reserve back, and
// none is made up until a use holds it again. Returns what was left of the
// previous request: allocations to let through, failures to make.
struct PendingFailures {
  std::uint64_t skip = 0;
  std::uint64_t count = 0;
};
PendingFailures fail_allocations(std::uint64_t skip, std::uint64_t count) noexcept;

}  // namespace velto::icu_memory
