// A thread's share of the thread-local storage of modules loaded after it
// started (this extension and the C++ runtime that comes with it) is
// allocated by the C library on the thread's first use of it, and a failure
// there ends the process ("cannot allocate memory for thread-local data").
// Threads that may run out of memory make that first use early, while room
// for it is held.
#pragma once

namespace velto::platform {

// Address space held for the storage of one thread: taken on construction
// (check with the bool), handed back to the system by release().
class StorageRoom {
 public:
  StorageRoom() noexcept;
  ~StorageRoom();
  StorageRoom(const StorageRoom&) = delete;
  StorageRoom& operator=(const StorageRoom&) = delete;

  explicit operator bool() const noexcept { return room_ != nullptr; }
  void release() noexcept;

 private:
  void* room_;
};

// Makes the calling thread's first use of the storage (of this library and
// of the C++ runtime's exception and call_once state) now.
void touch_thread_storage() noexcept;

// The same with room held until just before: false, touching nothing, when
// not even that room is left. Nothing on this path throws, since a throw
// would itself need the storage.
bool ready_thread_storage() noexcept;

}  // namespace velto::platform
