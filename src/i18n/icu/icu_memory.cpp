#include "i18n/icu/icu_memory.h"

#include <mutex>
#include <new>

#include "i18n/icu/library_warm_up.h"

namespace velto::i18n::icu_memory {

namespace {

enum class Tables { pending, made, refused };
// Taken by threads that reach a first use at once: one makes the tables,
// the others wait for them.
std::mutex g_tables_mutex;
Tables g_tables = Tables::pending;

// The tables, made with the reserve held, so that a failed allocation is
// tried again and ICU never sees it. If it saw one even so, a table may be
// half made, or its failure kept by ICU for good: then no use is let
// through from then on. When there was no room to begin, nothing was made
// and the next use tries again.
bool make_tables() noexcept {
  const std::lock_guard<std::mutex> hold(g_tables_mutex);
  if (g_tables != Tables::pending) return g_tables == Tables::made;
  if (!::velto::icu_memory::hold_reserve(false)) return false;
  const std::uint64_t seen = ::velto::icu_memory::failures_seen();
  warm_up_library();
  g_tables = ::velto::icu_memory::failures_seen() == seen ? Tables::made : Tables::refused;
  return g_tables == Tables::made;
}

}  // namespace

bool detail::prepare() noexcept { return make_tables() && ::velto::icu_memory::hold_reserve(true); }

}  // namespace velto::i18n::icu_memory
