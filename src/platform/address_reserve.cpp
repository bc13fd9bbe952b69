#include "platform/address_reserve.h"

#include <sys/mman.h>

namespace velto::platform {

bool AddressReserve::hold() noexcept {
  if (base_ != nullptr) return true;
  // Inaccessible and not backed: only the address range is taken.
  void* base = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return false;
  base_ = base;
  return true;
}

void AddressReserve::release() noexcept {
  if (base_ == nullptr) return;
  munmap(base_, size_);
  base_ = nullptr;
}

}  // namespace velto::platform
