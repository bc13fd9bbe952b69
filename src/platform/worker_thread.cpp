#include "platform/worker_thread.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>

#include "platform/thread_storage.h"

namespace velto::platform {

struct WorkerThread::Start {
  std::function<void()> work;
  std::exception_ptr error;
  std::mutex mutex;
  std::condition_variable changed;
  bool go = false;     // the room is handed back: the thread may take its storage
  bool ready = false;  // it has
  bool joined = false;
  pthread_t thread{};

  static void* run(void* arg) {
    auto* s = static_cast<Start*>(arg);
    {
      std::unique_lock lock(s->mutex);
      s->changed.wait(lock, [s] { return s->go; });
    }
    touch_thread_storage();
    {
      std::lock_guard lock(s->mutex);
      s->ready = true;
    }
    s->changed.notify_all();
    try {
      s->work();
    } catch (...) {
      s->error = std::current_exception();
    }
    return nullptr;
  }
};

WorkerThread::WorkerThread() noexcept = default;

WorkerThread::~WorkerThread() { wait(); }

bool WorkerThread::start(std::function<void()> work, std::size_t stack_bytes) {
  auto start = std::make_unique<Start>();
  start->work = std::move(work);
  // The room is held while the thread is made and handed back just before
  // the thread takes its storage; this thread waits meanwhile, so nothing of
  // ours takes the room first.
  StorageRoom room;
  if (!room) return false;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool made = stack_bytes == 0 || pthread_attr_setstacksize(&attr, stack_bytes) == 0;
  made = made && pthread_create(&start->thread, &attr, &Start::run, start.get()) == 0;
  pthread_attr_destroy(&attr);
  if (!made) return false;
  room.release();
  {
    std::unique_lock lock(start->mutex);
    start->go = true;
    start->changed.notify_all();
    start->changed.wait(lock, [&] { return start->ready; });
  }
  start_ = std::move(start);
  return true;
}

void WorkerThread::wait() noexcept {
  if (start_ == nullptr || start_->joined) return;
  pthread_join(start_->thread, nullptr);
  start_->joined = true;
}

void WorkerThread::join() {
  wait();
  if (start_ != nullptr && start_->error) std::rethrow_exception(std::exchange(start_->error, nullptr));
}

}  // namespace velto::platform
