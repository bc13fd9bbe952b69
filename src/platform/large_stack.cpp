#include "platform/large_stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <new>

#include "platform/worker_thread.h"

namespace velto::platform {

namespace {

// Left unused at the low end: signal handlers, and the C library's calls
// below the last frame that counts.
constexpr std::uintptr_t kSpare = std::uintptr_t{64} << 10;

// Per thread, trivially destructible (nothing registered at exit): the ends
// of the stack (0 until known), and for the main thread how far down its
// stack is known to reach already.
thread_local std::uintptr_t t_stack_low = 0;
thread_local std::uintptr_t t_stack_high = 0;
thread_local std::uintptr_t t_reached = 0;
thread_local bool t_grows = false;

std::uintptr_t frame_here() noexcept { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)); }

bool learn_stack() noexcept {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
  void* low = nullptr;
  std::size_t size = 0;
  const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
  pthread_attr_destroy(&attr);
  if (!known || low == nullptr) return false;
  // The main thread's stack is mapped as far as it was used and grows on a
  // fault; a fault it cannot serve (an address-space limit) is a signal.
  t_grows = syscall(SYS_gettid) == getpid();
  t_reached = frame_here();
  t_stack_low = reinterpret_cast<std::uintptr_t>(low);
  t_stack_high = t_stack_low + size;
  return true;
}

// Whether every page from `low` up to `high` is mapped (mapped pages below
// the stack's end and contiguous with it are the stack: the kernel keeps a
// gap below a stack that grows).
bool mapped_throughout(std::uintptr_t low, std::uintptr_t high, std::uintptr_t page) noexcept {
  unsigned char resident[256];
  for (std::uintptr_t at = low; at < high; at += sizeof resident * page) {
    const std::uintptr_t span = std::min<std::uintptr_t>(high - at, sizeof resident * page);
    if (mincore(reinterpret_cast<void*>(at), span, resident) != 0) return false;
  }
  return true;
}

// Grows the main thread's stack down to `at`, below the frames in use, or
// finds it there already. Where nothing is mapped at `at`, the kernel is
// asked to write there: it grows the stack to it, and where it cannot the
// write fails with EFAULT instead of a fault. A mapping there that is not
// the stack's is no room.
bool grow_stack_to(std::uintptr_t at, std::uintptr_t here) noexcept {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t low = at & ~(page - 1);
  unsigned char resident = 0;
  if (mincore(reinterpret_cast<void*>(low), page, &resident) == 0)
    return mapped_throughout(low, here & ~(page - 1), page);
  auto* slot = reinterpret_cast<timespec*>(at & ~std::uintptr_t{15});
  return syscall(SYS_clock_gettime, CLOCK_MONOTONIC, slot) == 0;
}

}  // namespace

bool stack_has_room(std::size_t bytes) noexcept {
  if (t_stack_low == 0 && !learn_stack()) return false;
  const std::uintptr_t here = frame_here();
  // Frames outside the thread's stack (a coroutine's stack of its own) have
  // no room that can be told.
  if (here < t_stack_low || here > t_stack_high || here - t_stack_low < kSpare || here - t_stack_low - kSpare < bytes)
    return false;
  const std::uintptr_t deepest = here - bytes;
  if (t_grows && deepest < t_reached) {
    if (!grow_stack_to(deepest, here)) return false;
    t_reached = deepest;
  }
  return true;
}

void run_with_stack(std::size_t bytes, const std::function<void()>& fn) {
  if (stack_has_room(bytes)) {
    fn();
    return;
  }
  WorkerThread thread;
  if (!thread.start([&fn] { fn(); }, bytes + 2 * kSpare)) throw std::bad_alloc();
  thread.join();
}

}  // namespace velto::platform
