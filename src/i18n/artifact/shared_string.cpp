/*
 * Packs a string's count, size and bytes into one heap block, freed by the last holder.
 */
#include "i18n/artifact/shared_string.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace velto::i18n {

SharedString::SharedString(std::string_view text) {
  if (text.empty()) return;
  // Room for the NUL too: "abc" takes the offset plus 4 bytes.
  void* raw = ::operator new(offsetof(Rep, text) + text.size() + 1);
  Rep* rep = static_cast<Rep*>(raw);
  new (&rep->refs) std::atomic<std::size_t>(1);
  rep->size = text.size();
  std::memcpy(rep->text, text.data(), text.size());
  rep->text[text.size()] = '\0';
  rep_ = decltype(rep_)(rep);
}

void SharedString::release(Rep* rep) noexcept {
  // Built by placement new, so destroyed by hand.
  rep->refs.~atomic();
  ::operator delete(rep);
}

}  // namespace velto::i18n
