/*
 * Starts a POSIX thread, waits until it reports whether it can do the work, and only then counts
 * it as started. The starting thread and the new one share one heap-allocated Start: the new
 * thread sets the state under the mutex, and start() blocks until it has. What the work throws is
 * kept there until join() rethrows it on the thread that waits.
 */
#include "platform/worker_thread.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/thread_heap.h"
#include "platform/thread_storage.h"

namespace velto::platform {

namespace {
std::atomic<bool> g_refused{false};
}

void refuse_worker_threads(bool refused) noexcept { g_refused.store(refused, std::memory_order_relaxed); }

struct WorkerThread::Start {
  enum class State { starting, ready, failed };

  std::function<void()> work;
  // Written only by the worker and read only after pthread_join, so it needs no lock.
  std::exception_ptr error;
  std::mutex mutex;
  std::condition_variable changed;
  State state = State::starting;
  bool joined = false;
  pthread_t thread{};

  static void* run(void* arg) {
    auto* s = static_cast<Start*>(arg);
    // The heap is checked and the storage made while the starting thread
    // waits; without either the work is not run here, and the starting
    // thread does it. The heap first: without one the storage's check holds
    // no room for it.
    const bool ready = thread_has_heap() && ready_thread_storage();
    {
      std::lock_guard lock(s->mutex);
      s->state = ready ? State::ready : State::failed;
    }
    s->changed.notify_all();
    if (!ready) return nullptr;
    try {
      s->work();
    } catch (...) {
      s->error = std::current_exception();
    }
    return nullptr;
  }
};

// Defined here, where Start is complete, as unique_ptr needs in order to delete it.
WorkerThread::WorkerThread() noexcept = default;

WorkerThread::~WorkerThread() { wait(); }

bool WorkerThread::start(std::function<void()> work, std::size_t stack_bytes) {
  if (g_refused.load(std::memory_order_relaxed)) return false;
  auto start = std::make_unique<Start>();
  start->work = std::move(work);
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool made = stack_bytes == 0 || pthread_attr_setstacksize(&attr, stack_bytes) == 0;
  made = made && pthread_create(&start->thread, &attr, &Start::run, start.get()) == 0;
  pthread_attr_destroy(&attr);
  if (!made) return false;
  bool ready;
  {
    std::unique_lock lock(start->mutex);
    start->changed.wait(lock, [&] { return start->state != Start::State::starting; });
    ready = start->state == Start::State::ready;
  }
  if (!ready) {
    // Joined before `start` is freed: the worker still calls notify_all on it after setting the
    // state.
    pthread_join(start->thread, nullptr);
    return false;
  }
  start_ = std::move(start);
  return true;
}

void WorkerThread::wait() noexcept {
  // A thread may be joined only once, yet join() and the destructor both come here.
  if (start_ == nullptr || start_->joined) return;
  pthread_join(start_->thread, nullptr);
  start_->joined = true;
}

void WorkerThread::join() {
  wait();
  if (start_ != nullptr && start_->error) std::rethrow_exception(std::exchange(start_->error, nullptr));
}

}  // namespace velto::platform
