#include "platform/object_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace velto::platform {
namespace {

// Counts its live instances; `marks` shows what a caller left in it.
template <int kTag>
struct Counted {
  static inline int live = 0;
  Counted() { ++live; }
  ~Counted() { --live; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  int marks = 0;
};

TEST(ObjectPool, AnObjectGivenBackIsTakenAgainAsItWasLeft) {
  using Object = Counted<0>;
  {
    ObjectPool<Object, 2> pool;
    Object* first = nullptr;
    {
      auto lease = pool.take();
      lease->marks = 7;
      first = &*lease;
    }
    auto again = pool.take();
    EXPECT_EQ(&*again, first);
    EXPECT_EQ(again->marks, 7);
    EXPECT_EQ(Object::live, 1);
  }
  EXPECT_EQ(Object::live, 0);
}

TEST(ObjectPool, LeasesHeldAtOnceHaveTheirOwnObjectsAndOnlyTheKeptNumberStays) {
  using Object = Counted<1>;
  {
    ObjectPool<Object, 2> pool;
    {
      std::vector<ObjectPool<Object, 2>::Lease> held;
      std::set<Object*> seen;
      for (int i = 0; i < 5; ++i) {
        held.push_back(pool.take());
        seen.insert(&*held.back());
      }
      EXPECT_EQ(seen.size(), 5u);
      EXPECT_EQ(Object::live, 5);
    }
    // Two kept, three gone; the kept ones serve the next takers.
    EXPECT_EQ(Object::live, 2);
    auto a = pool.take();
    auto b = pool.take();
    EXPECT_EQ(Object::live, 2);
    auto c = pool.take();
    EXPECT_EQ(Object::live, 3);
  }
  EXPECT_EQ(Object::live, 0);
}

TEST(ObjectPool, AMovedLeaseGivesItsObjectBackOnce) {
  using Object = Counted<2>;
  ObjectPool<Object, 2> pool;
  Object* object = nullptr;
  {
    auto lease = pool.take();
    object = &*lease;
    auto moved = std::move(lease);
    EXPECT_EQ(&*moved, object);
  }
  // Given back once: two takers get it and a new one.
  auto a = pool.take();
  auto b = pool.take();
  EXPECT_EQ(&*a, object);
  EXPECT_NE(&*b, object);
  EXPECT_EQ(Object::live, 2);
}

struct Unmakeable {
  Unmakeable() { throw std::bad_alloc(); }
};

TEST(ObjectPool, AFailedMakeThrowsAndLeavesThePoolWorking) {
  ObjectPool<Unmakeable, 2> pool;
  EXPECT_THROW(pool.take(), std::bad_alloc);
  EXPECT_THROW(pool.take(), std::bad_alloc);
}

// Many threads taking and giving back at once: no object is ever held by
// two of them, and what one wrote before giving it back is what the next
// taker reads (the sanitizer builds check the latter too).
TEST(ObjectPool, NoObjectIsHeldByTwoThreadsAtOnce) {
  struct Slot {
    std::atomic<bool> held{false};
    int writes = 0;
    int last_writer = -1;
  };
  ObjectPool<Slot, 4> pool;
  constexpr int kThreads = 16;
  constexpr int kRounds = 2000;
  std::atomic<int> doubled{0};
  std::atomic<int> lost{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        auto lease = pool.take();
        if (lease->held.exchange(true, std::memory_order_relaxed)) doubled.fetch_add(1);
        const int before = lease->writes;
        lease->writes = before + 1;
        lease->last_writer = t;
        std::this_thread::yield();
        if (lease->writes != before + 1 || lease->last_writer != t) lost.fetch_add(1);
        lease->held.store(false, std::memory_order_relaxed);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(doubled.load(), 0);
  EXPECT_EQ(lost.load(), 0);
}

TEST(SharedPool, IsOnePoolPerType) {
  auto& ints = shared_pool<Counted<3>>();
  EXPECT_EQ(&ints, &shared_pool<Counted<3>>());
  Counted<3>* object = nullptr;
  {
    auto lease = ints.take();
    object = &*lease;
  }
  EXPECT_EQ(&*shared_pool<Counted<3>>().take(), object);
}

}  // namespace
}  // namespace velto::platform
