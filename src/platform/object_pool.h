// Objects worth keeping from one call to the next (buffers, formatters that
// are costly to build), shared by all threads: a caller takes one for the
// length of its work and gives it back. Kept per thread instead, they would
// need storage that the C library allocates lazily and a destructor
// registered on threads that are not ours, and both end the process when
// memory runs out.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

namespace velto::platform {

template <class T, std::size_t kKept = 8>
class ObjectPool {
 public:
  // One object, the pool's own until it goes back (on destruction, which
  // never allocates).
  class Lease {
   public:
    Lease(ObjectPool& pool, std::unique_ptr<T> object) noexcept : pool_(&pool), object_(std::move(object)) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (object_) pool_->give_back(std::move(object_));
    }
    T& operator*() const noexcept { return *object_; }
    T* operator->() const noexcept { return object_.get(); }

   private:
    ObjectPool* pool_;
    std::unique_ptr<T> object_;
  };

  // A kept object, or a new one (which may throw std::bad_alloc).
  Lease take() {
    {
      std::lock_guard lock(mutex_);
      if (count_ > 0) return Lease(*this, std::move(kept_[--count_]));
    }
    return Lease(*this, std::make_unique<T>());
  }

 private:
  void give_back(std::unique_ptr<T> object) noexcept {
    {
      std::lock_guard lock(mutex_);
      if (count_ < kKept) {
        kept_[count_++] = std::move(object);
        return;
      }
    }
    // More in use at once than are kept: this one goes.
  }

  std::mutex mutex_;
  std::array<std::unique_ptr<T>, kKept> kept_;
  std::size_t count_ = 0;
};

// The process's one pool of T. Never destroyed: threads may still take from
// it while the process exits.
template <class T>
ObjectPool<T>& shared_pool() {
  static auto* pool = new ObjectPool<T>();
  return *pool;
}

}  // namespace velto::platform
