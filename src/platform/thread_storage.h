// The C library allocates a thread's share of the thread-local storage of a
// library loaded after the thread started (the C++ runtime's exception state
// among them) on the thread's first use of it, and a failure there ends the
// process ("cannot allocate memory for thread-local data"). Every thread
// makes that first use here, before it runs any of our code, where a lack of
// memory is an answer instead.
#pragma once

#include <pthread.h>

#include <atomic>

namespace velto::platform {

namespace detail {
// Set as the library loads. A thread is marked ready under the key (when it
// could be made): the key needs no thread-local storage of ours.
extern pthread_key_t g_ready_key;
extern bool g_marking;
// True while fewer rooms are kept for threads without a heap than wanted.
extern std::atomic<bool> g_spares_low;
bool ready_thread_storage_slow() noexcept;
}  // namespace detail

// True once the calling thread's storage is in place; false, with nothing
// touched, when there is no memory for it. Cheap after the first call on a
// thread. Nothing on this path throws, since a throw needs the storage.
//
// The room is checked by allocating a block of the storage's size and
// freeing it just before the first use: the freed block waits in the
// thread's own cache of small blocks, so the first use takes it and no
// other thread can take it first. A thread without a heap of its own
// (thread_heap.h) frees blocks kept for it from a heap instead, as its own
// would go back to the system; false when none are left.
// Inline: every call from Python makes this check.
inline bool ready_thread_storage() noexcept {
  if (detail::g_marking && pthread_getspecific(detail::g_ready_key) != nullptr &&
      !detail::g_spares_low.load(std::memory_order_relaxed))
    return true;
  return detail::ready_thread_storage_slow();
}

}  // namespace velto::platform
