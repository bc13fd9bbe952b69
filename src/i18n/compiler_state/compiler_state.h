// The state behind one CatalogCompiler: its catalog cache, the mutex that
// serializes compiles, and the poisoned flag that an exception escaping
// while the mutex is held sets for good. The operations here are the
// compiler object's methods below the Python layer.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/compiler/graph_model.h"
#include "i18n/error/i18n_error.h"
#include "i18n/runtime/catalog_state.h"

namespace velto::i18n {

class CompilerState;

// How a caller waits for a mutex that another thread holds. The Python
// layer waits with the interpreter lock released, so the holder can go on.
using MutexWaiter = std::function<void(std::mutex&)>;

// Holds the mutex for one call. An exception that begins while it is held
// (and is still unwinding when the guard is released) poisons the state;
// one that was already unwinding when the guard was taken does not.
class CompilerStateGuard {
 public:
  CompilerStateGuard(const CompilerStateGuard&) = delete;
  CompilerStateGuard& operator=(const CompilerStateGuard&) = delete;
  ~CompilerStateGuard();

  CompilerCache& cache();

 private:
  friend class CompilerState;
  CompilerStateGuard(CompilerState& state, std::unique_lock<std::mutex> lock);

  CompilerState& state_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_at_entry_;
};

class CompilerState {
 public:
  CompilerState() = default;
  CompilerState(const CompilerState&) = delete;
  CompilerState& operator=(const CompilerState&) = delete;

  // Tries the mutex first; only when it is taken does `wait` block on it.
  // A poisoned state gives I18N_COMPILER_POISONED, with the mutex released.
  I18nResult<std::unique_ptr<CompilerStateGuard>> lock(const MutexWaiter& wait);

  bool poisoned() const { return poisoned_.load(std::memory_order_acquire); }

 private:
  friend class CompilerStateGuard;
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  CompilerCache cache_;
};

I18nError compiler_poisoned_error();

// Blocks on the mutex on the calling thread.
void wait_in_place(std::mutex& mutex);

// compile: the request read, the graph compiled with the mutex held and
// the CompileResult document written, the mutex released. The text is what
// the loader then reads.
I18nResult<std::string> compile_artifact_text(CompilerState& state, std::string_view request_json,
                                              const MutexWaiter& wait);

// The same compile, its document not yet written.
I18nResult<CompileResult> compile_catalog_result(CompilerState& state, std::string_view request_json,
                                                 const MutexWaiter& wait);

// The same compile and its document, written once (the revision taken from
// that writing), the mutex released before the writing.
struct CompiledDocument {
  CompileResult result;
  std::string text;
};
I18nResult<CompiledDocument> compile_catalog_document(CompilerState& state, std::string_view request_json,
                                                      const MutexWaiter& wait);

// The same compile loaded into a catalog, its document not written: the
// catalog keeps the document's members and writes it when asked. The
// load's first half runs on a thread of its own while the revision is
// hashed (both only read the result), then takes the result over.
I18nResult<std::shared_ptr<const runtime::CompiledCatalogState>> compile_catalog_loaded(CompilerState& state,
                                                                                        std::string_view request_json,
                                                                                        const MutexWaiter& wait);

// compile_link_unit: the request read (I18N_REQUEST_JSON), no nested link
// units (I18N_LINK_UNIT_NESTED), both before the lock, then the link unit
// compiled and written with the mutex held.
I18nResult<std::string> compile_link_unit_text(CompilerState& state, std::string_view request_json,
                                               const MutexWaiter& wait);

// clear: the whole cache dropped under the mutex.
std::optional<I18nError> clear_compiler_cache(CompilerState& state, const MutexWaiter& wait);

// For tests only: called while compile holds the mutex, just before the
// graph compile. Not thread-safe to change while compiles run.
void set_compile_hook_for_tests(std::function<void()> hook);

}  // namespace velto::i18n
