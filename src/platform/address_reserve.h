// Address space held back for a moment of need: mapped while held (so it
// counts against an address-space limit, but no memory is touched), and
// given back at once when released, for the allocator to take.
#pragma once

#include <cstddef>

namespace velto::platform {

// Not safe for concurrent use: its owner serialises hold and release.
class AddressReserve {
 public:
  explicit constexpr AddressReserve(std::size_t size) noexcept : size_(size) {}
  AddressReserve(const AddressReserve&) = delete;
  AddressReserve& operator=(const AddressReserve&) = delete;

  bool held() const noexcept { return base_ != nullptr; }
  // Maps the reserve unless it is held; false when there is no room for it.
  bool hold() noexcept;
  // Gives the reserve back (nothing when it is not held).
  void release() noexcept;

 private:
  std::size_t size_;
  void* base_ = nullptr;
};

}  // namespace velto::platform
