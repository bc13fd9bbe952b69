#include "icu_memory/icu_memory.h"

#include <unicode/uclean.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include "platform/address_reserve.h"

namespace velto::icu_memory {

namespace detail {

std::atomic<std::uint64_t> g_failures{0};
std::atomic<bool> g_reserve_held{false};
std::atomic<bool> g_prepared{false};

void out_of_memory() { throw std::bad_alloc(); }

}  // namespace detail

namespace {

using detail::g_failures;
using detail::g_prepared;
using detail::g_reserve_held;

// Room for ICU to finish what it is making once the system refuses memory:
// the allocator may need a whole new mapping of 1 MiB for a small block.
constexpr std::size_t kReserveBytes = std::size_t{4} << 20;

std::mutex g_reserve_mutex;
platform::AddressReserve g_reserve(kReserveBytes);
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

// Counts the failure and gives the reserve back for `retry`.
template <class Retry>
void* after_failure(Retry retry) noexcept {
  g_failures.fetch_add(1, std::memory_order_relaxed);
  {
    const std::lock_guard<std::mutex> hold(g_reserve_mutex);
    g_reserve.release();
    g_reserve_held.store(false, std::memory_order_relaxed);
    g_prepared.store(false, std::memory_order_release);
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

// Installed as this library loads, before any use of ours, as ICU asks
// (ICU 72 takes them after other uses too, and they free what plain malloc
// gave). If it refuses them there is no reserve: ICU sees every failure, and
// none can be injected.
bool functions_installed() noexcept {
  static const bool installed = [] {
    UErrorCode status = U_ZERO_ERROR;
    u_setMemoryFunctions(nullptr, allocate, reallocate, release, &status);
    return U_SUCCESS(status);
  }();
  return installed;
}

// The reserve is held from the start too (address space only): every use
// is covered by it from its first.
[[maybe_unused]] const bool g_held_at_load = hold_reserve(false);

}  // namespace

std::uint64_t failures_seen() noexcept { return g_failures_seen.load(std::memory_order_relaxed); }

bool hold_reserve(bool prepared) noexcept {
  if (!functions_installed()) {
    if (prepared) g_prepared.store(true, std::memory_order_release);
    return true;
  }
  // `prepared` is set under the lock that a failure takes to give the
  // reserve back, so that it never outlives it.
  const std::lock_guard<std::mutex> hold(g_reserve_mutex);
  if (!g_reserve.hold()) return false;
  g_reserve_held.store(true, std::memory_order_release);
  if (prepared) g_prepared.store(true, std::memory_order_release);
  return true;
}

void check_status(UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR || (U_FAILURE(status) && failures_seen() > 0)) detail::out_of_memory();
}

PendingFailures fail_allocations(std::uint64_t skip, std::uint64_t count) noexcept {
  const std::lock_guard<std::mutex> hold(g_injection_mutex);
  const PendingFailures left{g_skip, g_fail};
  g_skip = skip;
  g_fail = count;
  g_injecting.store(count != 0, std::memory_order_relaxed);
  return left;
}

}  // namespace velto::icu_memory
