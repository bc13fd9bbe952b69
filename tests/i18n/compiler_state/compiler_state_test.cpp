#include "i18n/compiler_state/compiler_state.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <thread>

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

TEST(CompilerState, FreshStateCompilesAndClears) {
  CompilerState state;
  EXPECT_FALSE(state.poisoned());
  EXPECT_FALSE(clear_compiler_cache(state, wait_in_place).has_value());
  auto text = compile_artifact_text(state, "{", wait_in_place);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().code, "I18N_REQUEST_JSON");
}

TEST(CompilerState, ExceptionWhileHeldPoisonsForGood) {
  for (auto thrower : std::vector<std::function<void()>>{[] { throw std::bad_alloc(); },
                                                          [] { throw std::runtime_error("boom"); }}) {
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
    (void)state.lock([&](std::mutex& m) { waited = true; m.lock(); });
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
