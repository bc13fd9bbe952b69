#include "i18n/compiler_state/compiler_state.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <thread>

#include "i18n/artifact/artifact_json.h"
#include "i18n/artifact/artifact_revision.h"
#include "i18n/compiler/compile_driver.h"
#include "i18n/compiler/result_document.h"
#include "i18n/runtime/artifact_loader.h"
#include "i18n/runtime/catalog_document.h"
#include "platform/worker_thread.h"

namespace velto::i18n {
namespace {

constexpr std::string_view kEmptyProject =
    R"({"schema_version":1,"active_locales":["en"],"fallbacks":{},"packages":[],"catalogs":[],"formats":{}})";

struct HookReset {
  ~HookReset() { set_compile_hook_for_tests(nullptr); }
};

void poison(CompilerState& state, std::function<void()> thrower) {
  HookReset reset;
  set_compile_hook_for_tests(std::move(thrower));
  EXPECT_ANY_THROW(compile_artifact_text(state, kEmptyProject, wait_in_place));
}

// A source with a declared parameter, a select and an attribute, its
// translation, and a locale that falls back to the source.
constexpr std::string_view kSmallProject = R"({"schema_version":1,"active_locales":["en","de","fr"],
 "fallbacks":{"fr":["en"]},"packages":[{"name":"shop","source_locale":"en","exports":[]}],
 "catalogs":[
  {"path":"shop/en.ftl","package":"shop","layer":"base","precedence":0,"locale":"en",
   "source":"# @param {int} $count\nitems = { $count ->\n    [one] One item\n   *[other] { NUMBER($count, profile: \"n\") } items\n}\n    .title = Cart\n-brand = Shop\nhello = Hi from { -brand }\n"},
  {"path":"shop/de.ftl","package":"shop","layer":"base","precedence":0,"locale":"de",
   "source":"items = { $count ->\n    [one] Ein Artikel\n   *[other] { NUMBER($count, profile: \"n\") } Artikel\n}\n    .title = Korb\n"}],
 "formats":{"number":{"n":{}}}})";

void expect_same_state(const runtime::CompiledCatalogState& a, const runtime::CompiledCatalogState& b) {
  EXPECT_EQ(a.revision, b.revision);
  EXPECT_EQ(a.formats_revision, b.formats_revision);
  EXPECT_EQ(a.formats, b.formats);
  EXPECT_EQ(a.manifest, b.manifest);
  EXPECT_EQ(a.artifacts, b.artifacts);
  EXPECT_EQ(a.source_maps, b.source_maps);
  EXPECT_EQ(a.stats, b.stats);
  EXPECT_EQ(a.diagnostics, b.diagnostics);
  EXPECT_EQ(a.marker_windows, b.marker_windows);
  ASSERT_EQ(a.outputs.size(), b.outputs.size());
  for (const auto& [locale, outputs] : b.manifest) {
    for (const auto& [output, entry] : outputs) {
      const runtime::ResolvedOutput* found = b.outputs.find(locale, output);
      ASSERT_NE(found, nullptr) << locale << " " << output;
      EXPECT_EQ(found->entry, &entry);
      EXPECT_EQ(found->bundle, &b.bundles.find(entry.bundle_locale.view())->second);
      EXPECT_EQ(found->bundle->message_at(found->message), found->bundle->get_message(entry.internal_id));
    }
  }
}

// The state loaded from the result in memory, in one piece or with its
// first half on another thread while the revision is hashed, is the one its
// text loads to; the document it writes on demand is that text.
TEST(CompilerState, CompileResultLoadsAsItsTextDoes) {
  CompilerState state;
  auto result = compile_catalog_result(state, kSmallProject, wait_in_place);
  ASSERT_TRUE(result) << result.error().message;
  const std::string text = write_compile_result(result.value());
  const std::string revision = result.value().revision;
  auto from_text = runtime::load_compiled_artifact(text);
  ASSERT_TRUE(from_text) << from_text.error().message;
  auto from_result = runtime::load_compile_result(std::move(result.value()));
  ASSERT_TRUE(from_result) << from_result.error().message;
  expect_same_state(*from_text.value(), *from_result.value());
  EXPECT_EQ(from_text.value()->manifest.at("fr").at("items.title").bundle_locale, "en");

  CompilerState fresh;  // the same cache statistics as the first compile
  auto loaded = compile_catalog_loaded(fresh, kSmallProject, wait_in_place);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(loaded.value()->revision, revision);
  EXPECT_EQ(runtime::write_catalog_document(*loaded.value()), text);
  EXPECT_EQ(runtime::write_catalog_document(*from_text.value()), text);
  expect_same_state(*from_text.value(), *loaded.value());
}

// A large document is hashed on a second thread while it is written, and
// its text outgrows the room first reserved for it (escaped line feeds take
// two bytes): the revision and the text are still what the one-piece
// writers give.
TEST(CompilerState, LargeDocumentIsRevisedAsWrittenInOnePiece) {
  CompilerState state;
  auto result = compile_catalog_result(state, kSmallProject, wait_in_place);
  ASSERT_TRUE(result) << result.error().message;
  CompileResult big = result.value();
  std::string& text = big.artifacts.begin()->second;
  for (int i = 0; i < (1 << 19); ++i) text += "# c\n";
  const std::string written = write_revised_compile_result(big);
  EXPECT_EQ(big.revision, artifact_revision(big));
  EXPECT_EQ(written, write_compile_result(big));
}

// A project large enough that a compile spreads its work over threads;
// `en_extra` is added to its source catalog.
std::string large_project(int messages = 3000, std::string_view en_extra = "") {
  std::string en(en_extra), de;
  for (int i = 0; i < messages; ++i) {
    const std::string n = std::to_string(i);
    en += "# @param {int} $n\\nm" + n + " = { $n ->\\n    [one] one " + n +
          "\\n   *[other] { NUMBER($n, profile: \\\"n\\\") } " + n + "\\n}\\n    .title = T " + n + "\\n";
    de += "m" + n + " = Eins " + n + "\\n";
  }
  return R"({"schema_version":1,"active_locales":["en","de","fr"],"fallbacks":{"fr":["en"],"de":["en"]},)"
         R"("packages":[{"name":"shop","source_locale":"en","exports":[]}],"catalogs":[)"
         R"({"path":"shop/en.ftl","package":"shop","layer":"base","precedence":0,"locale":"en","source":")" +
         en + R"("},{"path":"shop/de.ftl","package":"shop","layer":"base","precedence":0,"locale":"de","source":")" +
         de + R"("}],"formats":{"number":{"n":{}}}})";
}

// Without a thread to be had, a compile does all its work on the caller's
// thread, with the same outcome.
TEST(CompilerState, WithoutWorkerThreadsTheSameCatalog) {
  const std::string project = large_project();
  CompilerState threaded;
  auto with_threads = compile_catalog_loaded(threaded, project, wait_in_place);
  ASSERT_TRUE(with_threads) << with_threads.error().message;
  CompilerState alone;
  platform::refuse_worker_threads(true);
  auto without = compile_catalog_loaded(alone, project, wait_in_place);
  platform::refuse_worker_threads(false);
  ASSERT_TRUE(without) << without.error().message;
  expect_same_state(*with_threads.value(), *without.value());
  EXPECT_EQ(runtime::write_catalog_document(*without.value()), runtime::write_catalog_document(*with_threads.value()));
}

// A compile that fails after the revision's head began on a thread (the
// number profile is checked once the texts are joined) has stopped the head
// by the time it returns, that is before its result went, and leaves the
// state able to compile the project without that message.
TEST(CompilerState, FailureAfterTheRevisionHeadBeganStopsIt) {
  const std::string failing =
      large_project(6000, "# @param {int} $n\\nwhen = { NUMBER($n, profile: \\\"nope\\\") }\\n");
  {
    CompileRequest request;
    json::ReadError error;
    ASSERT_TRUE(read_compile_request(failing, request, error)) << error.message;
    CompilerCache cache;
    RevisionHasher revision;
    auto failed = compile_catalog_content(cache, std::move(request), &revision);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, "I18N_FORMAT_PROFILE_UNKNOWN");
    EXPECT_TRUE(revision.head_threaded());
    EXPECT_TRUE(revision.head_stopped());
  }
  CompilerState state;
  auto good = compile_catalog_result(state, large_project(6000), wait_in_place);
  ASSERT_TRUE(good) << good.error().message;
  auto failed = compile_catalog_loaded(state, failing, wait_in_place);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "I18N_FORMAT_PROFILE_UNKNOWN");
  auto again = compile_catalog_loaded(state, large_project(6000), wait_in_place);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(again.value()->revision, good.value().revision);
}

TEST(CompilerState, FreshStateCompilesAndClears) {
  CompilerState state;
  EXPECT_FALSE(state.poisoned());
  EXPECT_FALSE(clear_compiler_cache(state, wait_in_place).has_value());
  auto text = compile_artifact_text(state, "{", wait_in_place);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().code, "I18N_REQUEST_JSON");
}

TEST(CompilerState, ExceptionWhileHeldPoisonsForGood) {
  for (auto thrower :
       std::vector<std::function<void()>>{[] { throw std::bad_alloc(); }, [] { throw std::runtime_error("boom"); }}) {
    CompilerState state;
    poison(state, thrower);
    EXPECT_TRUE(state.poisoned());
    // The request is read before the lock: its error wins.
    auto bad = compile_artifact_text(state, "not json", wait_in_place);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, "I18N_REQUEST_JSON");
    auto good = compile_artifact_text(state, kEmptyProject, wait_in_place);
    ASSERT_FALSE(good);
    EXPECT_EQ(good.error().code, "I18N_COMPILER_POISONED");
    EXPECT_EQ(good.error().message, "i18n compiler state mutex is poisoned");
    auto cleared = clear_compiler_cache(state, wait_in_place);
    ASSERT_TRUE(cleared.has_value());
    EXPECT_EQ(cleared->code, "I18N_COMPILER_POISONED");
    auto link = compile_link_unit_text(state, kEmptyProject, wait_in_place);
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error().code, "I18N_COMPILER_POISONED");
    // The mutex was released on every path: a try-lock succeeds.
    bool waited = false;
    (void)state.lock([&](std::mutex& m) {
      waited = true;
      m.lock();
    });
    EXPECT_FALSE(waited);
  }
}

// A lock taken while another exception is already unwinding (in a
// destructor) must not poison the state when it is released.
TEST(CompilerState, UnwindingBeforeTheLockDoesNotPoison) {
  CompilerState state;
  struct LocksInDestructor {
    CompilerState& state;
    ~LocksInDestructor() { (void)clear_compiler_cache(state, wait_in_place); }
  };
  try {
    LocksInDestructor locker{state};
    throw std::runtime_error("unrelated");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(state.poisoned());
  EXPECT_TRUE(compile_artifact_text(state, kEmptyProject, wait_in_place));
}

TEST(CompilerState, LinkUnitRequestChecksInOrder) {
  CompilerState state;
  constexpr std::string_view nested =
      R"({"schema_version":7,"active_locales":[],"fallbacks":{},"packages":[],"catalogs":[],)"
      R"("link_units":[{"artifact_json":"{}","layer":"x","precedence":0}],"formats":{}})";
  auto unit = compile_link_unit_text(state, nested, wait_in_place);
  ASSERT_FALSE(unit);
  EXPECT_EQ(unit.error().code, "I18N_LINK_UNIT_NESTED");
  poison(state, [] { throw std::bad_alloc(); });
  unit = compile_link_unit_text(state, nested, wait_in_place);
  ASSERT_FALSE(unit);
  EXPECT_EQ(unit.error().code, "I18N_LINK_UNIT_NESTED");
  EXPECT_EQ(compile_link_unit_text(state, "[", wait_in_place).error().code, "I18N_REQUEST_JSON");
  CompilerState fresh;
  EXPECT_TRUE(compile_link_unit_text(fresh, kEmptyProject, wait_in_place));
}

TEST(CompilerState, ASecondThreadWaitsThroughTheWaiter) {
  CompilerState state;
  std::atomic<bool> waited{false};
  std::atomic<bool> hook_entered{false};
  std::atomic<bool> release{false};
  HookReset reset;
  set_compile_hook_for_tests([&] {
    hook_entered = true;
    while (!release) std::this_thread::yield();
  });
  std::thread holder([&] { EXPECT_TRUE(compile_artifact_text(state, kEmptyProject, wait_in_place)); });
  while (!hook_entered) std::this_thread::yield();
  std::thread waiter([&] {
    auto cleared = clear_compiler_cache(state, [&](std::mutex& m) {
      waited = true;
      release = true;
      m.lock();
    });
    EXPECT_FALSE(cleared.has_value());
  });
  waiter.join();
  holder.join();
  EXPECT_TRUE(waited);
  EXPECT_FALSE(state.poisoned());
}

}  // namespace
}  // namespace velto::i18n
