#include "platform/thread_storage.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <cstddef>
#include <cstdlib>
#include <exception>

namespace velto::platform {

namespace {

// Through a volatile pointer, so that the compiler keeps an allocation that
// is freed unused.
void* (*volatile g_allocate)(std::size_t) = std::malloc;

// One variable stands for all of ours: a library's storage is one block.
thread_local volatile unsigned char t_own = 0;

struct StorageShape {
  std::size_t runtime_bytes = 0;  // the C++ runtime's block, 0 when it has none
  std::size_t own_bytes = 0;      // this library's block
  bool marked = false;            // the key below exists
  pthread_key_t ready_key{};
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
// its exception state) and for ours, and a key that marks ready threads
// without itself needing thread-local storage.
StorageShape shape_of_storage() noexcept {
  StorageShape shape;
  shape.runtime_bytes = tls_bytes_of(reinterpret_cast<const void*>(&std::uncaught_exceptions), 64);
  shape.own_bytes = tls_bytes_of(reinterpret_cast<const void*>(&ready_thread_storage), 64);
  shape.marked = pthread_key_create(&shape.ready_key, nullptr) == 0;
  return shape;
}

const StorageShape g_shape = shape_of_storage();

}  // namespace

bool ready_thread_storage() noexcept {
  if (g_shape.marked && pthread_getspecific(g_shape.ready_key) != nullptr) return true;
  // Both blocks are taken before either is freed, so that each waits in the
  // cache for its own first use.
  void* runtime_room = g_shape.runtime_bytes != 0 ? g_allocate(g_shape.runtime_bytes) : nullptr;
  void* own_room = g_shape.own_bytes != 0 ? g_allocate(g_shape.own_bytes) : nullptr;
  const bool room =
      (runtime_room != nullptr || g_shape.runtime_bytes == 0) && (own_room != nullptr || g_shape.own_bytes == 0);
  std::free(own_room);
  std::free(runtime_room);
  if (!room) return false;
  // The first uses: the runtime reads its exception state (stored to a
  // volatile, since the call is pure and an unused result would drop it; a
  // local one, as threads storing to a shared one would race), and one
  // variable of ours.
  [[maybe_unused]] volatile int runtime_state = std::uncaught_exceptions();
  t_own = 1;
  // Failing to mark only means checking again next time.
  if (g_shape.marked) static_cast<void>(pthread_setspecific(g_shape.ready_key, reinterpret_cast<void*>(1)));
  return true;
}

}  // namespace velto::platform
