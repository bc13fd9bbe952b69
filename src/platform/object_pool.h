// Objects worth keeping from one call to the next (buffers, formatters that
// are costly to build), shared by all threads: a caller takes one for the
// length of its work and gives it back. Kept per thread instead, they would
// need storage that the C library allocates lazily and a destructor
// registered on threads that are not ours, and both end the process when
// memory runs out.
//
// Nearly every call finds the first slot full (calls from Python hold the
// interpreter lock, so one object serves them all), with no lock: taking is
// one atomic exchange (the slot's object for nothing), giving back one
// compare-and-swap (the object into the slot if it is empty). A taker empties
// the slot it takes from and an object goes only into an empty slot, so no
// object is handed to two takers.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <utility>

namespace velto::platform {

template <class T, std::size_t kKept = 8>
class ObjectPool {
 public:
  // One object, the caller's alone until it goes back (on destruction,
  // which never allocates).
  class Lease {
   public:
    Lease(Lease&& other) noexcept : pool_(other.pool_), object_(std::exchange(other.object_, nullptr)) {}
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (object_ != nullptr) pool_->give_back(object_);
    }
    T& operator*() const noexcept { return *object_; }
    T* operator->() const noexcept { return object_; }

   private:
    friend class ObjectPool;
    Lease(ObjectPool& pool, T* object) noexcept : pool_(&pool), object_(object) {}

    ObjectPool* pool_;
    T* object_;
  };

  constexpr ObjectPool() noexcept = default;
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;
  ~ObjectPool() {
    for (auto& slot : slots_) delete slot.load(std::memory_order_acquire);
  }

  // A kept object, or a new one (which may throw std::bad_alloc).
  Lease take() {
    if (T* kept = slots_[0].exchange(nullptr, std::memory_order_acquire)) return Lease(*this, kept);
    return take_elsewhere();
  }

 private:
  // Out of line, so that the common case stays small where it is inlined.
  [[gnu::cold, gnu::noinline]] Lease take_elsewhere() {
    for (std::size_t i = 1; i < kKept; ++i) {
      if (T* kept = slots_[i].exchange(nullptr, std::memory_order_acquire)) return Lease(*this, kept);
    }
    return Lease(*this, new T());
  }

  static bool put(std::atomic<T*>& slot, T* object) noexcept {
    T* empty = nullptr;
    return slot.compare_exchange_strong(empty, object, std::memory_order_release, std::memory_order_relaxed);
  }

  void give_back(T* object) noexcept {
    if (!put(slots_[0], object)) give_back_elsewhere(object);
  }

  [[gnu::cold, gnu::noinline]] void give_back_elsewhere(T* object) noexcept {
    for (std::size_t i = 1; i < kKept; ++i) {
      if (put(slots_[i], object)) return;
    }
    // More in use at once than are kept: this one goes.
    delete object;
  }

  std::array<std::atomic<T*>, kKept> slots_{};
};

// Storage whose object is made before any code runs and never destroyed.
template <class T>
union NeverDestroyed {
  constexpr NeverDestroyed() : object() {}
  ~NeverDestroyed() {}
  T object;
};

template <class T>
constinit inline NeverDestroyed<ObjectPool<T>> g_shared_pool;

// The process's one pool of T. Never destroyed: threads may still take from
// it while the process exits.
template <class T>
ObjectPool<T>& shared_pool() noexcept {
  return g_shared_pool<T>.object;
}

}  // namespace velto::platform
