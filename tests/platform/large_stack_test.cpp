#include "platform/large_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

#include "address_space.h"
#include "platform/worker_thread.h"

namespace velto::platform {
namespace {

constexpr std::size_t kLarge = std::size_t{64} << 20;  // more than any default stack

TEST(LargeStack, RunsHereWhereTheStackHasTheRoom) {
  std::thread::id ran_on;
  run_with_stack(64 << 10, [&] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(LargeStack, ElseOnOneThreadWhereNestedWorkFindsTheRoom) {
  std::thread::id outer, inner;
  bool room = false;
  run_with_stack(kLarge, [&] {
    outer = std::this_thread::get_id();
    room = stack_has_room(kLarge - (1 << 20));
    run_with_stack(kLarge - (1 << 20), [&] { inner = std::this_thread::get_id(); });
  });
  EXPECT_NE(outer, std::this_thread::get_id());
  EXPECT_TRUE(room);
  EXPECT_EQ(inner, outer);
}

TEST(LargeStack, RethrowsWhatTheWorkThrowsHereAndThere) {
  for (const std::size_t bytes : {std::size_t{64} << 10, kLarge}) {
    SCOPED_TRACE(bytes);
    EXPECT_THROW(run_with_stack(bytes, [] { throw std::runtime_error("thrown"); }), std::runtime_error);
  }
}

TEST(LargeStack, WithoutAThreadItIsAnAllocationFailure) {
  bool ran = false;
  refuse_worker_threads(true);
  EXPECT_THROW(run_with_stack(kLarge, [&] { ran = true; }), std::bad_alloc);
  refuse_worker_threads(false);
  EXPECT_FALSE(ran);
  run_with_stack(kLarge, [&] { ran = true; });
  EXPECT_TRUE(ran);
}

// Uses about `bytes` of stack.
[[gnu::noinline]] int use_stack(std::size_t bytes) {
  volatile char frame[4096];
  std::memset(const_cast<char*>(frame), 1, sizeof frame);
  return bytes <= sizeof frame ? frame[0] : frame[1] + use_stack(bytes - sizeof frame);
}

// The main thread's stack grows on use; under an address-space limit a
// growth with no room is a signal, so the room is only promised where the
// stack could grow to it.
TEST(LargeStackDeathTest, TheMainStackHasRoomOnlyWhereItCanGrowToIt) {
  if (!test::kLimitsApply) GTEST_SKIP() << "a sanitizer's reservations exceed the limit";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!test::limit_address_space(std::size_t{2} << 20)) _exit(2);
        const bool beyond = stack_has_room(std::size_t{6} << 20);
        const bool within = stack_has_room(std::size_t{1} << 20);
        if (within) use_stack(std::size_t{1} << 20);
        _exit(!beyond && within ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velto::platform
