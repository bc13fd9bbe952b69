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

// Failures asked for by a test; `g_injecting` keeps the lock off every other
// allocation.
std::atomic<bool> g_injecting{false};
std::mutex g_injection_mutex;
std::uint64_t g_skip = 0;
std::uint64_t g_fail = 0;

bool injected_failure() noexcept {
  if (!g_injecting.load(std::memory_order_relaxed) || !detail::g_reserve_held.load(std::memory_order_relaxed))
    return false;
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
std::atomic<bool> g_reserve_held{false};

bool hold_reserve() noexcept {
  if (g_reserve_held.load(std::memory_order_acquire)) return true;
  const std::lock_guard<std::mutex> hold(g_reserve_mutex);
  if (!g_reserve.hold()) return false;
  g_reserve_held.store(true, std::memory_order_release);
  return true;
}

void out_of_memory() { throw std::bad_alloc(); }

}  // namespace detail

namespace {

using detail::g_failures;
using detail::g_reserve_held;
using detail::hold_reserve;

// Counts the failure and gives the reserve back for `retry`.
template <class Retry>
void* after_failure(Retry retry) noexcept {
  g_failures.fetch_add(1, std::memory_order_relaxed);
  {
    const std::lock_guard<std::mutex> hold(g_reserve_mutex);
    g_reserve.release();
    g_reserve_held.store(false, std::memory_order_release);
  }
  return retry();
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

// The functions go in before the warm-up, so that the library's first
// structures are made through them too (the library takes them at any time,
// and they free what plain malloc gave).
const bool g_library_ready = [] {
  UErrorCode status = U_ZERO_ERROR;
  hold_reserve();
  u_setMemoryFunctions(nullptr, allocate, reallocate, release, &status);
  warm_up_library();
  return U_SUCCESS(status);
}();

}  // namespace

PendingFailures fail_allocations(std::uint64_t skip, std::uint64_t count) noexcept {
  const std::lock_guard<std::mutex> hold(g_injection_mutex);
  const PendingFailures left{g_skip, g_fail};
  g_skip = skip;
  g_fail = count;
  g_injecting.store(count != 0, std::memory_order_relaxed);
  return left;
}

}  // namespace velto::i18n::icu_memory
