#include "i18n/compiler_state/compiler_state.h"

#include <exception>
#include <utility>

#include "i18n/compiler/compile_driver.h"
#include "i18n/compiler/link_unit_compile.h"
#include "i18n/compiler/result_document.h"
#include "i18n/request/compile_request.h"
#include "i18n/runtime/artifact_loader.h"
#include "json/error.h"
#include "platform/free_pages.h"
#include "platform/worker_thread.h"

namespace velto::i18n {

namespace {

std::function<void()>& compile_hook() {
  static std::function<void()> hook;
  return hook;
}

I18nResult<CompileRequest> read_request(std::string_view request_json) {
  CompileRequest request;
  json::ReadError error;
  if (!read_compile_request(request_json, request, error)) return compile_request_json_error(error);
  return request;
}

// The compile with the mutex held, its revision not yet set.
I18nResult<CompileResult> compile_unrevised(CompilerState& state, std::string_view request_json,
                                            const MutexWaiter& wait, RevisionHasher* revision = nullptr) {
  I18nResult<CompileRequest> request = read_request(request_json);
  if (!request) return std::move(request.error());
  auto guard = state.lock(wait);
  if (!guard) return std::move(guard.error());
  if (compile_hook()) compile_hook()();
  return compile_catalog_content(guard.value()->cache(), std::move(request.value()), revision);
}

}  // namespace

CompilerStateGuard::CompilerStateGuard(CompilerState& state, std::unique_lock<std::mutex> lock)
    : state_(state), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {}

CompilerStateGuard::~CompilerStateGuard() {
  if (std::uncaught_exceptions() > exceptions_at_entry_) state_.poisoned_.store(true, std::memory_order_release);
}

CompilerCache& CompilerStateGuard::cache() { return state_.cache_; }

I18nResult<std::unique_ptr<CompilerStateGuard>> CompilerState::lock(const MutexWaiter& wait) {
  std::unique_lock<std::mutex> held(mutex_, std::try_to_lock);
  if (!held.owns_lock()) {
    wait(mutex_);
    held = std::unique_lock<std::mutex>(mutex_, std::adopt_lock);
  }
  if (poisoned()) return compiler_poisoned_error();
  return std::unique_ptr<CompilerStateGuard>(new CompilerStateGuard(*this, std::move(held)));
}

I18nError compiler_poisoned_error() {
  return I18nError::make(I18nErrorCode::CompilerPoisoned, "i18n compiler state mutex is poisoned");
}

void wait_in_place(std::mutex& mutex) { mutex.lock(); }

I18nResult<CompileResult> compile_catalog_result(CompilerState& state, std::string_view request_json,
                                                 const MutexWaiter& wait) {
  I18nResult<CompileResult> result = compile_unrevised(state, request_json, wait);
  if (result) result.value().revision = artifact_revision(result.value());
  return result;
}

I18nResult<CompiledDocument> compile_catalog_document(CompilerState& state, std::string_view request_json,
                                                      const MutexWaiter& wait) {
  I18nResult<CompileResult> result = compile_unrevised(state, request_json, wait);
  if (!result) return std::move(result.error());
  CompiledDocument document{std::move(result.value()), {}};
  document.text = write_revised_compile_result(document.result);
  return document;
}

I18nResult<std::shared_ptr<const runtime::CompiledCatalogState>> compile_catalog_loaded(CompilerState& state,
                                                                                        std::string_view request_json,
                                                                                        const MutexWaiter& wait) {
  // The revision's head is hashed from the result's texts and manifest
  // while the compile resolves its source maps, and on beside the load.
  RevisionHasher revision;
  I18nResult<CompileResult> compiled = compile_unrevised(state, request_json, wait, &revision);
  if (!compiled) return std::move(compiled.error());
  // Declared after the result: however this ends, the head stops reading
  // the result before it goes.
  RevisionHasher::StopGuard stop_first(&revision);
  CompileResult& result = compiled.value();
  // The artifact texts move into the buffers that the bundles parse and the
  // catalog keeps, so each is held once: once the head has read them.
  revision.wait_past_artifacts();
  const runtime::SharedArtifactTexts artifacts = runtime::share_artifact_texts(result.artifacts);
  // The preparation reads the result while the hashing reads it too; only
  // then is the revision set, which the preparation never reads. Declared
  // after the result, the future is dropped first: a hashing that throws
  // still waits for the preparation before the result goes.
  // The pages that the compile's graph, checks and lowering left free go
  // back before the state, the largest part of a compile's memory, is
  // built (else it would be laid on top of a heap as large as the compile
  // made it); the walk over free memory runs beside the hashing.
  const auto prepare = [&result, &artifacts] {
    platform::release_free_heap_pages();
    return runtime::prepare_compile_result_load(result, artifacts, runtime::RegistryCheck::done_by_compile);
  };
  // Without a thread to be had, prepared after the hashing instead.
  platform::AsyncValue<I18nResult<runtime::LoadPreparation>> preparing;
  preparing.start(prepare);
  std::string revised =
      revision.finish(result.compiler_version, runtime::artifact_views(artifacts), result.manifest, result.source_maps,
                      result.diagnostics, result.formats, result.formats_revision);
  I18nResult<runtime::LoadPreparation> prepared = preparing.started() ? preparing.get() : prepare();
  if (!prepared) return std::move(prepared.error());
  result.revision = std::move(revised);
  return runtime::finish_compile_result_load(std::move(prepared.value()), std::move(result));
}

I18nResult<std::string> compile_artifact_text(CompilerState& state, std::string_view request_json,
                                              const MutexWaiter& wait) {
  I18nResult<CompiledDocument> document = compile_catalog_document(state, request_json, wait);
  if (!document) return std::move(document.error());
  return std::move(document.value().text);
}

I18nResult<std::string> compile_link_unit_text(CompilerState& state, std::string_view request_json,
                                               const MutexWaiter& wait) {
  I18nResult<CompileRequest> request = read_request(request_json);
  if (!request) return std::move(request.error());
  if (!request.value().link_units.empty()) {
    return I18nError::make(I18nErrorCode::LinkUnitNested,
                           "a package link unit must be compiled directly from authored catalogs");
  }
  auto guard = state.lock(wait);
  if (!guard) return std::move(guard.error());
  return compile_link_unit(guard.value()->cache(), std::move(request.value()));
}

std::optional<I18nError> clear_compiler_cache(CompilerState& state, const MutexWaiter& wait) {
  auto guard = state.lock(wait);
  if (!guard) return std::move(guard.error());
  CompilerCache dropped = std::exchange(guard.value()->cache(), CompilerCache{});
  return std::nullopt;
}

void set_compile_hook_for_tests(std::function<void()> hook) { compile_hook() = std::move(hook); }

}  // namespace velto::i18n
