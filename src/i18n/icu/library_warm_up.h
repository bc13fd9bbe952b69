#pragma once
// Structures that the locale library makes once per process, on first use,
// without checking that making them succeeded (a later use of a half-made
// one crashes): made on the first use of the library, with the reserve held
// (icu_memory.h).

namespace velto::i18n::icu_memory {

void warm_up_library() noexcept;

}  // namespace velto::i18n::icu_memory
