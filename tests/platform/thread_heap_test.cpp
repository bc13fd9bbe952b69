#include "platform/thread_heap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>

#include <cstdlib>
#include <thread>

#include "address_space.h"
#include "platform/thread_storage.h"
#include "platform/worker_thread.h"

namespace velto::platform {
namespace {

// Whether blocks show how they were made: the C library's allocator maps
// large blocks on their own, and a sanitizer's does not say.
bool blocks_tell() {
  // Through a volatile pointer: the compiler may drop a block freed unread,
  // and it reads the block's header as memory never written.
  void* (*volatile allocate)(std::size_t) = std::malloc;
  void* large = allocate(std::size_t{64} << 20);
  const bool mapped = block_is_mapped(large);
  std::free(large);
  return mapped;
}

TEST(ThreadHeap, EveryThreadHasOneWithoutALimit) {
  EXPECT_TRUE(thread_has_heap());
  bool there = false;
  std::thread([&] { there = thread_has_heap(); }).join();
  EXPECT_TRUE(there);
  void* small = std::malloc(64);
  EXPECT_FALSE(block_is_mapped(small));
  std::free(small);
}

// Run in a fresh process whose limit leaves room for a thread's stack but
// not for the 64 MB its heap would reserve: threads started there have none.
class HeaplessDeathTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::kLimitsApply) GTEST_SKIP() << "a sanitizer's reservations exceed the limit";
    if (!blocks_tell()) GTEST_SKIP() << "the allocator does not say how a block was made";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  static constexpr std::size_t kRoom = std::size_t{24} << 20;
};

TEST_F(HeaplessDeathTest, AWorkerStartsOnlyWithAHeap) {
  EXPECT_EXIT(
      {
        if (!test::limit_address_space(kRoom)) _exit(2);
        bool heap = true;
        std::thread([&] { heap = thread_has_heap(); }).join();
        bool ran = false;
        WorkerThread worker;
        const bool started = worker.start([&] { ran = true; });
        worker.join();
        _exit(!heap && !started && !ran ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A thread without a heap makes its storage ready from blocks kept for it,
// as many threads as are kept; threads with a heap keep more.
TEST_F(HeaplessDeathTest, ThreadsWithoutAHeapAreReadiedFromKeptBlocks) {
  EXPECT_EXIT(
      {
        if (!test::limit_address_space(kRoom)) _exit(2);
        const auto readied_there = [] {
          bool ready = false;
          std::thread([&] { ready = ready_thread_storage(); }).join();
          return ready;
        };
        int first = 0;
        while (first < 100 && readied_there()) ++first;
        if (!ready_thread_storage()) _exit(3);  // a heap: tops the kept blocks up
        const bool again = readied_there();
        _exit(first >= 1 && first < 100 && again ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(HeaplessDeathTest, WithNoMemoryLeftTheStorageIsNotReady) {
  EXPECT_EXIT(
      {
        if (!test::limit_address_space(kRoom)) _exit(2);
        std::atomic<int> step{0};
        bool ready = true;
        std::thread thread([&] {
          while (step.load() != 1) std::this_thread::yield();
          ready = ready_thread_storage();
          step = 2;
        });
        // Everything the limit leaves, from large blocks to small ones, and
        // the pages a thread without a heap would map its blocks in.
        for (std::size_t size = std::size_t{1} << 24; size >= 16; size /= 2)
          while (std::malloc(size) != nullptr) {
          }
        while (mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED) {
        }
        step = 1;
        thread.join();
        _exit(!ready ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velto::platform
