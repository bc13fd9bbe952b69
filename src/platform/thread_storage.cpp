#include "platform/thread_storage.h"

#include <sys/mman.h>

#include <cstddef>
#include <exception>

namespace velto::platform {

namespace {

// Far more than the storage needs (a few pages): what the allocator takes
// for it when it has to map fresh memory.
constexpr std::size_t kRoomBytes = std::size_t{1} << 20;

// One variable stands for all: a module's storage is allocated as one block.
thread_local volatile unsigned char t_touched = 0;

}  // namespace

StorageRoom::StorageRoom() noexcept {
  void* room = mmap(nullptr, kRoomBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  room_ = room == MAP_FAILED ? nullptr : room;
}

StorageRoom::~StorageRoom() { release(); }

void StorageRoom::release() noexcept {
  if (room_ != nullptr) munmap(room_, kRoomBytes);
  room_ = nullptr;
}

void touch_thread_storage() noexcept {
  // The C++ runtime's block holds the exception state that this reads
  // (kept: the call is pure, so an unused result would drop it).
  t_touched = static_cast<unsigned char>(std::uncaught_exceptions() + 1);
}

bool ready_thread_storage() noexcept {
  StorageRoom room;
  if (!room) return false;
  room.release();
  touch_thread_storage();
  return true;
}

}  // namespace velto::platform
