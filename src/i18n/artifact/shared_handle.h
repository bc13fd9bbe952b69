// SharedHandle: one pointer to a block that counts its holders in an atomic
// `refs` member; copies share the block and the last holder hands it to
// Release. SharedString and SharedRecord are one such pointer each.
#pragma once

#include <atomic>
#include <utility>

namespace velto::i18n {

template <class Rep, void (*Release)(Rep*) noexcept>
class SharedHandle {
 public:
  SharedHandle() = default;
  // Takes the block's one reference (its refs start at 1).
  explicit SharedHandle(Rep* rep) noexcept : rep_(rep) {}
  SharedHandle(const SharedHandle& other) noexcept : rep_(other.rep_) {
    if (rep_ != nullptr) rep_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SharedHandle(SharedHandle&& other) noexcept : rep_(std::exchange(other.rep_, nullptr)) {}
  SharedHandle& operator=(const SharedHandle& other) noexcept {
    SharedHandle copy(other);
    std::swap(rep_, copy.rep_);
    return *this;
  }
  SharedHandle& operator=(SharedHandle&& other) noexcept {
    SharedHandle taken(std::move(other));
    std::swap(rep_, taken.rep_);
    return *this;
  }
  ~SharedHandle() {
    if (rep_ != nullptr && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Release(rep_);
  }

  Rep* get() const { return rep_; }
  // Whether another holder shares the block.
  bool shared() const { return rep_ != nullptr && rep_->refs.load(std::memory_order_acquire) > 1; }

 private:
  Rep* rep_ = nullptr;
};

}  // namespace velto::i18n
