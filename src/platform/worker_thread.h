// Threads for side work that may run out of memory: a worker runs its work
// only where it has a heap of its own (thread_heap.h; without one every
// allocation is a system call, and under an address-space limit the work
// would take many times as long and fail the sooner), and its per-thread
// storage is made ready (thread_storage.h) before the work begins, so an
// allocation failure in the work is an ordinary std::bad_alloc, never the end
// of the process.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velto::platform {

class WorkerThread {
 public:
  WorkerThread() noexcept;
  // Waits for the work to end; what it threw is dropped.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs `work` on a new thread (with a stack of `stack_bytes`, 0 for the
  // system's default). False, with nothing run, when no thread, no heap for
  // it or no memory for its storage is to be had: the caller does the work
  // itself.
  bool start(std::function<void()> work, std::size_t stack_bytes = 0);
  bool started() const noexcept { return start_ != nullptr; }
  // Waits for the work to end and rethrows what it threw.
  void join();
  // Waits for the work to end; what it threw is kept for join().
  void wait() noexcept;

 private:
  struct Start;
  std::unique_ptr<Start> start_;
};

// A value computed on a worker thread, or on the caller's when none is to be
// had. Never moved once started: the thread writes into it.
// For tests: while refused, every start() reports that no thread is to be
// had, so that the paths that do the work on the caller's thread run.
void refuse_worker_threads(bool refused) noexcept;

template <class T>
class AsyncValue {
 public:
  // Starts `fn` on a worker; false when none is to be had (nothing is run).
  template <class Fn>
  bool start(Fn fn) {
    return thread_.start([this, fn = std::move(fn)]() mutable { value_.emplace(fn()); });
  }
  // Computes the value here instead.
  template <class Fn>
  void run_here(Fn&& fn) {
    value_.emplace(std::forward<Fn>(fn)());
  }
  bool started() const noexcept { return thread_.started(); }
  // Waits for the worker; what the work threw is kept for get().
  void wait() noexcept { thread_.wait(); }
  // The value (once), waiting for the worker; what the work threw is thrown here.
  T get() {
    if (thread_.started()) thread_.join();
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
  WorkerThread thread_;  // last: joined before the value goes
};

}  // namespace velto::platform
