#include "platform/large_stack.h"

#include "platform/worker_thread.h"

namespace velto::platform {

void run_on_large_stack(const std::function<void()>& fn, std::size_t bytes) {
  WorkerThread thread;
  if (!thread.start([&fn] { fn(); }, bytes)) {
    fn();
    return;
  }
  thread.join();
}

}  // namespace velto::platform
