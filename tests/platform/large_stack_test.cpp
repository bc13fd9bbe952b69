#include "platform/large_stack.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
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

// The lowest mapped address of the main thread's stack as it is now.
std::uintptr_t main_stack_mapped_low() {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return 0;
  char line[512];
  std::uintptr_t low = 0;
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long start = 0, end = 0;
    if (std::strstr(line, "[stack]") != nullptr && std::sscanf(line, "%lx-%lx", &start, &end) == 2) low = start;
  }
  std::fclose(maps);
  return low;
}

// A mapping placed below the main thread's stack, where the stack would
// grow to, is no room: a reservation that reaches it is refused (without a
// fault), and one that stays clear of it is granted and can be used.
TEST(LargeStackDeathTest, AMappingBelowTheMainStackIsNoRoom) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  rlimit stack_limit{};
  if (getrlimit(RLIMIT_STACK, &stack_limit) != 0 || stack_limit.rlim_cur == RLIM_INFINITY ||
      stack_limit.rlim_cur < (rlim_t{8} << 20))
    GTEST_SKIP() << "the main thread's stack is not limited to 8 MiB or more";
  EXPECT_EXIT(
      {
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const std::uintptr_t low = main_stack_mapped_low();
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        if (low == 0 || here - low > (std::uintptr_t{1} << 20)) _exit(2);
        // 5 MiB below the frame: within the 8 MiB the stack may grow to.
        const std::uintptr_t below = (here - (std::uintptr_t{5} << 20)) & ~(page - 1);
        void* placed = mmap(reinterpret_cast<void*>(below), page, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (placed != reinterpret_cast<void*>(below)) _exit(3);
        const bool reaching = stack_has_room(std::size_t{6} << 20);
        const bool into_it = stack_has_room(here - below - page / 2);
        const bool clear = stack_has_room(std::size_t{2} << 20);
        if (clear) use_stack(std::size_t{2} << 20);
        _exit(!reaching && !into_it && clear ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velto::platform
