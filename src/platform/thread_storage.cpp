#include "platform/thread_storage.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "platform/thread_heap.h"

namespace velto::platform {

namespace {

// Through a volatile pointer, so that the compiler keeps an allocation that
// is freed unused.
void* (*volatile g_allocate)(std::size_t) = std::malloc;
// Written by every thread that readies its storage: atomic, as they may do
// so at once.
std::atomic<int> g_sink{0};

// One variable stands for all of ours: a library's storage is one block.
thread_local volatile unsigned char t_own = 0;

struct StorageShape {
  std::size_t runtime_bytes = 0;  // the C++ runtime's block, 0 when it has none
  std::size_t own_bytes = 0;      // this library's block
};

struct Lookup {
  const void* inside;
  std::size_t tls_bytes = 0;
  bool found = false;
};

int find_tls_block(dl_phdr_info* info, std::size_t, void* data) {
  auto* lookup = static_cast<Lookup*>(data);
  const auto address = reinterpret_cast<ElfW(Addr)>(lookup->inside);
  bool contains = false;
  std::size_t tls = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD) {
      const ElfW(Addr) start = info->dlpi_addr + ph.p_vaddr;
      if (address >= start && address - start < ph.p_memsz) contains = true;
    } else if (ph.p_type == PT_TLS) {
      tls = ph.p_memsz;
    }
  }
  if (!contains) return 0;
  lookup->tls_bytes = tls;
  lookup->found = true;
  return 1;
}

// The size of the storage block of the loaded object that holds `inside`;
// `otherwise` when there is no such object.
std::size_t tls_bytes_of(const void* inside, std::size_t otherwise) noexcept {
  Lookup lookup{inside};
  dl_iterate_phdr(find_tls_block, &lookup);
  return lookup.found ? lookup.tls_bytes : otherwise;
}

// Worked out once, as the library loads: the sizes of the blocks the C
// library allocates for the C++ runtime's storage (the library that holds
// its exception state) and for ours.
StorageShape shape_of_storage() noexcept {
  StorageShape shape;
  shape.runtime_bytes = tls_bytes_of(reinterpret_cast<const void*>(&std::uncaught_exceptions), 64);
  shape.own_bytes = tls_bytes_of(reinterpret_cast<const void*>(&detail::ready_thread_storage_slow), 64);
  return shape;
}

const StorageShape g_shape = shape_of_storage();

// One block of each of the storage's sizes (null for a size of 0).
struct Room {
  void* runtime = nullptr;
  void* own = nullptr;

  static Room allocate() noexcept {
    Room r;
    if (g_shape.runtime_bytes != 0) r.runtime = g_allocate(g_shape.runtime_bytes);
    if (g_shape.own_bytes != 0) r.own = g_allocate(g_shape.own_bytes);
    return r;
  }
  bool complete() const noexcept {
    return (runtime != nullptr || g_shape.runtime_bytes == 0) && (own != nullptr || g_shape.own_bytes == 0);
  }
  bool mapped() const noexcept { return block_is_mapped(runtime) || block_is_mapped(own); }
  // Both are taken before either is freed, so that each waits in the
  // thread's cache for its own first use.
  void release() noexcept {
    std::free(own);
    std::free(runtime);
    *this = Room{};
  }
};

// Rooms taken from a heap, for threads that have none (thread_heap.h): their
// own blocks are mapped one by one and go back to the system when freed, so
// the check would hold no room. A block from a heap that such a thread frees
// waits in its cache of small blocks as any other (the cache is the
// thread's, whatever heap the block came from). Topped up by threads that
// have a heap.
class SpareRooms {
 public:
  void top_up() noexcept {
    std::lock_guard lock(mutex_);
    while (count_ < kKept) {
      Room r = Room::allocate();
      if (!r.complete() || r.mapped()) {
        r.release();
        break;
      }
      kept_[count_++] = r;
    }
    detail::g_spares_low.store(count_ < kKept, std::memory_order_relaxed);
  }
  bool take(Room& r) noexcept {
    std::lock_guard lock(mutex_);
    if (count_ == 0) return false;
    r = kept_[--count_];
    detail::g_spares_low.store(true, std::memory_order_relaxed);
    return true;
  }

 private:
  static constexpr std::size_t kKept = 8;
  std::mutex mutex_;
  std::array<Room, kKept> kept_{};
  std::size_t count_ = 0;
};

}  // namespace

namespace detail {

pthread_key_t g_ready_key{};
bool g_marking = pthread_key_create(&g_ready_key, nullptr) == 0;
std::atomic<bool> g_spares_low{true};

}  // namespace detail

namespace {

SpareRooms g_spares;

// Filled as the library loads, on the thread that loads it.
const bool g_spares_filled = (g_spares.top_up(), true);

}  // namespace

namespace detail {

bool ready_thread_storage_slow() noexcept {
  if (g_marking && pthread_getspecific(g_ready_key) != nullptr) {
    g_spares.top_up();
    return true;
  }
  Room room = Room::allocate();
  if (!room.complete()) {
    room.release();
    return false;
  }
  if (room.mapped()) {
    // No heap on this thread: rooms from one instead, freed into its cache,
    // and taken again to see that the cache holds them.
    room.release();
    if (!g_spares.take(room)) return false;
    room.release();
    room = Room::allocate();
    if (!room.complete() || room.mapped()) {
      room.release();
      return false;
    }
  } else if (g_spares_low.load(std::memory_order_relaxed)) {
    g_spares.top_up();
  }
  room.release();
  // The first uses: the runtime reads its exception state (kept: the call is
  // pure, so an unused result would drop it), and one variable of ours.
  g_sink.store(std::uncaught_exceptions(), std::memory_order_relaxed);
  t_own = 1;
  // Failing to mark only means checking again next time.
  if (g_marking) static_cast<void>(pthread_setspecific(g_ready_key, reinterpret_cast<void*>(1)));
  return true;
}

}  // namespace detail

}  // namespace velto::platform
