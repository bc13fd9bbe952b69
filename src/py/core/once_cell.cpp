/*
 * Runs the slow path of a lazily filled slot. One thread moves the state from empty to busy, runs
 * `init` outside the mutex, then publishes ready, or empty again on failure. Other threads wait
 * and loop, so after a failure a waiter may become the next filler.
 */
#include "py/core/once_cell.h"

namespace velto::py {

PyObject* OnceObject::fill(const std::function<PyObject*()>& init) {
  for (;;) {
    int state = state_.load(std::memory_order_acquire);
    if (state == kReady) return value_;
    if (state == kEmpty) {
      int expected = kEmpty;
      // The loser of this race goes back to read the new state.
      if (!state_.compare_exchange_strong(expected, kBusy, std::memory_order_acq_rel)) continue;
      {
        std::lock_guard lock(mutex_);
        owner_ = std::this_thread::get_id();
      }
      PyObject* made = init();
      {
        std::lock_guard lock(mutex_);
        owner_ = {};
        value_ = made;
        // Stored after `value_`, so a lock-free reader that sees kReady also sees the pointer.
        // Holding the mutex keeps a waiter from missing the change between its check and its
        // sleep.
        state_.store(made ? kReady : kEmpty, std::memory_order_release);
      }
      cv_.notify_all();
      return made;
    }
    // Busy: another thread (or, by mistake, this one) is filling the cell.
    {
      std::lock_guard lock(mutex_);
      // Waiting for itself would never end, so a re-entrant call fails instead.
      if (owner_ == std::this_thread::get_id()) {
        PyErr_SetString(PyExc_RuntimeError, "internal error: recursive initialization of a once-cell");
        return nullptr;
      }
    }
    PyThreadState* saved = PyEval_SaveThread();
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return state_.load(std::memory_order_acquire) != kBusy; });
    }
    // `mutex_` is already released here; blocking on the interpreter lock while holding it could
    // deadlock with the filler.
    PyEval_RestoreThread(saved);
  }
}

}  // namespace velto::py
