// The C library's allocator gives each thread a heap of its own (an arena)
// on its first allocation, reserving 64 MB of address space for it. Where an
// address-space limit leaves no room for that, the thread gets every block
// mapped on its own: each allocation and each free is a system call, and a
// freed block goes back to the system instead of into the thread's cache.
#pragma once

namespace velto::platform {

// Whether `block` (from malloc) is such a mapping of its own; false where
// the allocator is not the C library's (a sanitizer's, or one preloaded) or
// does not say.
bool block_is_mapped(const void* block) noexcept;

// Whether the calling thread allocates small blocks from a heap: false
// where they are mapped one by one, or no memory is left for one.
bool thread_has_heap() noexcept;

}  // namespace velto::platform
