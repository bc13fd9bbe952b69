#include "i18n/icu/icu_memory.h"

#include <unicode/uclean.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include "i18n/icu/library_warm_up.h"
#include "platform/address_reserve.h"

namespace velto::i18n::icu_memory {

namespace {

// Room for the library to finish what it is making once the system refuses
// memory: the allocator may need a whole new mapping of 1 MiB for a small
// block.
constexpr std::size_t kReserveBytes = std::size_t{4} << 20;

std::mutex g_reserve_mutex;
platform::AddressReserve g_reserve(kReserveBytes);
// Read without the lock only by the failure injection.
std::atomic<bool> g_reserve_held{false};
// Allocations that failed again after the reserve was given back: the
// library saw those.
std::atomic<std::uint64_t> g_failures_seen{0};

// Failures asked for by a test; `g_injecting` keeps the lock off every other
// allocation.
std::atomic<bool> g_injecting{false};
std::mutex g_injection_mutex;
std::uint64_t g_skip = 0;
std::uint64_t g_fail = 0;

bool injected_failure() noexcept {
  if (!g_injecting.load(std::memory_order_relaxed) || !g_reserve_held.load(std::memory_order_relaxed)) return false;
  const std::lock_guard<std::mutex> hold(g_injection_mutex);
  if (g_skip > 0) {
    --g_skip;
    return false;
  }
  if (g_fail == 0) {
    g_injecting.store(false, std::memory_order_relaxed);
    return false;
  }
  if (g_fail != UINT64_MAX) --g_fail;
  return true;
}

}  // namespace

namespace detail {

std::atomic<std::uint64_t> g_failures{0};
std::atomic<bool> g_ready{false};

void out_of_memory() { throw std::bad_alloc(); }

}  // namespace detail

namespace {

using detail::g_failures;
using detail::g_ready;

// Counts the failure and gives the reserve back for `retry`.
template <class Retry>
void* after_failure(Retry retry) noexcept {
  g_failures.fetch_add(1, std::memory_order_relaxed);
  {
    const std::lock_guard<std::mutex> hold(g_reserve_mutex);
    g_reserve.release();
    g_reserve_held.store(false, std::memory_order_relaxed);
    g_ready.store(false, std::memory_order_release);
  }
  void* block = retry();
  if (block == nullptr) g_failures_seen.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void* U_CALLCONV allocate(const void*, std::size_t size) {
  if (!injected_failure()) {
    if (void* block = std::malloc(size)) return block;
  }
  return after_failure([size] { return std::malloc(size); });
}

void* U_CALLCONV reallocate(const void*, void* block, std::size_t size) {
  // A failed reallocation leaves the block as it was, as realloc does.
  if (!injected_failure()) {
    if (void* moved = std::realloc(block, size)) return moved;
  }
  return after_failure([block, size] { return std::realloc(block, size); });
}

void U_CALLCONV release(const void*, void* block) { std::free(block); }

// Installed as this library loads, before any use of ours, as the library
// asks (ICU 72 takes them after other uses too, and they free what plain
// malloc gave). If it refuses them there is no reserve: the library sees
// every failure, and none can be injected.
bool functions_installed() noexcept {
  static const bool installed = [] {
    UErrorCode status = U_ZERO_ERROR;
    u_setMemoryFunctions(nullptr, allocate, reallocate, release, &status);
    return U_SUCCESS(status);
  }();
  return installed;
}

// `ready` once the library's tables are made: set under the lock that a
// failure takes to give the reserve back, so that it never outlives it.
bool hold_reserve(bool ready) noexcept {
  const std::lock_guard<std::mutex> hold(g_reserve_mutex);
  if (!g_reserve.hold()) return false;
  g_reserve_held.store(true, std::memory_order_relaxed);
  if (ready) g_ready.store(true, std::memory_order_release);
  return true;
}

// The reserve is held from the start too (address space only): the other
// libraries' uses of the locale library (names, character properties) are
// covered by it from their first.
[[maybe_unused]] const bool g_held_at_load = functions_installed() && hold_reserve(false);

enum class Tables { pending, made, refused };
// Taken by threads that reach a first use at once: one makes the tables,
// the others wait for them.
std::mutex g_tables_mutex;
Tables g_tables = Tables::pending;

// The tables, made with the reserve held, so that a failed allocation is
// tried again and the library never sees it. If it saw one even so, a table
// may be half made, or its failure kept by the library for good: then no
// use is let through from then on. When there was no room to begin, nothing
// was made and the next use tries again.
bool make_tables(bool installed) noexcept {
  const std::lock_guard<std::mutex> hold(g_tables_mutex);
  if (g_tables != Tables::pending) return g_tables == Tables::made;
  if (installed && !hold_reserve(false)) return false;
  const std::uint64_t seen = g_failures_seen.load(std::memory_order_relaxed);
  warm_up_library();
  g_tables = g_failures_seen.load(std::memory_order_relaxed) == seen ? Tables::made : Tables::refused;
  return g_tables == Tables::made;
}

}  // namespace

bool detail::prepare() noexcept {
  const bool installed = functions_installed();
  if (!make_tables(installed)) return false;
  if (installed) return hold_reserve(true);
  g_ready.store(true, std::memory_order_release);
  return true;
}

bool reserve_held() noexcept { return g_reserve_held.load(std::memory_order_acquire); }

PendingFailures fail_allocations(std::uint64_t skip, std::uint64_t count) noexcept {
  const std::lock_guard<std::mutex> hold(g_injection_mutex);
  const PendingFailures left{g_skip, g_fail};
  g_skip = skip;
  g_fail = count;
  g_injecting.store(count != 0, std::memory_order_relaxed);
  return left;
}

}  // namespace velto::i18n::icu_memory
