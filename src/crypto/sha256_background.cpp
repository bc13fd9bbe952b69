#include "crypto/sha256_background.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/worker_thread.h"

namespace velto::crypto {

struct Sha256Background::Worker {
  std::mutex mutex;
  std::condition_variable work;  // pieces queued or stop asked
  std::condition_variable idle;  // queue empty and nothing in hand
  std::vector<std::string_view> queue;
  bool busy = false;
  bool stop = false;
  platform::WorkerThread thread;

  void run(Sha256Stream& stream) {
    std::vector<std::string_view> taken;
    std::unique_lock lock(mutex);
    for (;;) {
      work.wait(lock, [&] { return stop || !queue.empty(); });
      if (stop) return;
      taken.swap(queue);
      busy = true;
      lock.unlock();
      for (std::string_view piece : taken) stream.update(piece);
      taken.clear();
      lock.lock();
      busy = false;
      if (queue.empty()) idle.notify_all();
    }
  }
};

Sha256Background::Sha256Background(bool threaded) {
  if (!threaded) return;
  auto worker = std::make_unique<Worker>();
  // No thread to be had: hash in the caller's thread.
  if (!worker->thread.start([w = worker.get(), s = &stream_] { w->run(*s); })) return;
  worker_ = std::move(worker);
}

Sha256Background::~Sha256Background() {
  if (!worker_) return;
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stop = true;
  }
  worker_->work.notify_one();
  worker_->thread.wait();
}

void Sha256Background::update(std::string_view bytes) {
  if (!worker_) {
    stream_.update(bytes);
    return;
  }
  {
    std::lock_guard lock(worker_->mutex);
    worker_->queue.push_back(bytes);
  }
  worker_->work.notify_one();
}

void Sha256Background::update_copy(std::string_view bytes) {
  if (!worker_) {
    stream_.update(bytes);
    return;
  }
  if (copies_.size() - copies_used_ < bytes.size()) {
    // Every copy handed over is hashed once this returns: the buffer may be
    // reused from its start, or replaced by a larger one.
    wait();
    if (copies_.size() < bytes.size()) copies_.resize(std::max(kCopyBytes, bytes.size()));
  }
  char* const copy = copies_.data() + copies_used_;
  std::copy(bytes.begin(), bytes.end(), copy);
  copies_used_ += bytes.size();
  update(std::string_view(copy, bytes.size()));
}

void Sha256Background::wait() {
  if (!worker_) return;
  copies_used_ = 0;
  std::unique_lock lock(worker_->mutex);
  worker_->idle.wait(lock, [&] { return worker_->queue.empty() && !worker_->busy; });
}

Sha256Digest Sha256Background::finish() {
  // Once idle, the stream is only the caller's: the lock hands it over.
  wait();
  return stream_.finish();
}

}  // namespace velto::crypto
