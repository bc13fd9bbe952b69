#pragma once
// Uses of ICU: what each keeps (the failure count as it began) and how it
// ends, and the light use of the libraries below the locale library
// (normalization, character names). The light use holds the reserve
// (icu_memory.h) and nothing more, so that a program that only parses
// templates does not make the locale tables.

#include <cstdint>
#include <utility>

#include "icu_memory/icu_memory.h"

namespace velto::icu_memory {

// One use of ICU, once its constructor has made sure of the reserve.
// Nested uses are fine.
class UseWatch {
 public:
  UseWatch(const UseWatch&) = delete;
  UseWatch& operator=(const UseWatch&) = delete;

  // Whether one of ICU's allocations failed since the use began. A failure
  // on another thread at the same time counts too: memory ran out either
  // way.
  bool failed() const noexcept { return failure_count() != start_; }
  // Whatever ICU answered, the answer of a use that ran out of memory is
  // neither trusted nor kept.
  [[gnu::always_inline]] void finish() const {
    if (failed()) detail::out_of_memory();
  }

 protected:
  [[gnu::always_inline]] UseWatch() noexcept : start_(failure_count()) {}

 private:
  std::uint64_t start_;
};

class LightUse : public UseWatch {
 public:
  // Throws std::bad_alloc when the reserve is given back and there is no
  // room to hold it again.
  [[gnu::always_inline]] LightUse() {
    if (!reserve_held() && !hold_reserve(false)) detail::out_of_memory();
  }
};

// `work()` as one `Use`. Inlined, with `work` where it can be (a lambda
// marked always_inline), so that the use adds no call.
template <class Use, class Work>
[[gnu::always_inline]] inline auto run_as(Work&& work) {
  const Use use;
  auto out = std::forward<Work>(work)();
  use.finish();
  return out;
}

template <class Work>
[[gnu::always_inline]] inline auto use_lightly(Work&& work) {
  return run_as<LightUse>(std::forward<Work>(work));
}

}  // namespace velto::icu_memory
