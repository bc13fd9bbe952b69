#include "platform/thread_heap.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>

namespace velto::platform {

namespace {

// A block's header is the C library's to read only where its malloc is the
// one in use: under a sanitizer or a preloaded allocator the word before a
// block is someone else's.
bool c_library_malloc() noexcept {
#if defined(__GLIBC__)
  void* libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (libc == nullptr) return false;
  void* own = dlsym(libc, "malloc");
  dlclose(libc);
  return own != nullptr && dlsym(RTLD_DEFAULT, "malloc") == own;
#else
  return false;
#endif
}

const bool g_c_library_malloc = c_library_malloc();

// Through a volatile pointer, so that the compiler keeps an allocation that
// is freed unused.
void* (*volatile g_allocate)(std::size_t) = std::malloc;

}  // namespace

bool block_is_mapped(const void* block) noexcept {
  // The size word before the block carries the chunk's flags; 0x2 marks
  // one mapped on its own.
  constexpr std::size_t kMapped = 0x2;
  return g_c_library_malloc && block != nullptr && (static_cast<const std::size_t*>(block)[-1] & kMapped) != 0;
}

bool thread_has_heap() noexcept {
  void* block = g_allocate(64);
  const bool heap = block != nullptr && !block_is_mapped(block);
  std::free(block);
  return heap;
}

}  // namespace velto::platform
