#include "platform/large_stack.h"

#include <new>

#include "platform/worker_thread.h"

namespace velto::platform {

void run_on_large_stack(const std::function<void()>& fn, std::size_t bytes) {
  WorkerThread thread;
  if (!thread.start([&fn] { fn(); }, bytes)) throw std::bad_alloc();
  thread.join();
}

}  // namespace velto::platform
