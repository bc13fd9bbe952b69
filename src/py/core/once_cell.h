// A process-wide slot filled once. A thread that finds another thread filling
// it releases the interpreter lock while it waits, so two threads can never
// deadlock on the lock and the cell.
#pragma once

#include <Python.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace velto::py {

class OnceObject {
 public:
  // Returns the stored object (borrowed; the cell keeps it for the life of
  // the process), running `init` (which returns a new reference or nullptr
  // with an error set) if nobody has filled the cell yet. nullptr means a
  // Python error is set; the cell stays empty and a later call tries again.
  template <class Init>
  PyObject* get(Init&& init) {
    // Filled once and then read on every call: no std::function, no call.
    if (state_.load(std::memory_order_acquire) == kReady) return value_;
    return fill(std::function<PyObject*()>(std::forward<Init>(init)));
  }

 private:
  PyObject* fill(const std::function<PyObject*()>& init);

  enum : int { kEmpty = 0, kBusy = 1, kReady = 2 };
  std::atomic<int> state_{kEmpty};
  PyObject* value_ = nullptr;
  std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable cv_;
};

}  // namespace velto::py
