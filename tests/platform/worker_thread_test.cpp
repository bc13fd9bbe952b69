/*
 * Checks that WorkerThread runs work on a thread of its own and hands its exception to join, and
 * that AsyncValue does the same for a result through get. The work writes to locals captured by
 * reference, so the tests read them only after join or the destructor has waited for it.
 */
#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/thread_storage.h"

namespace velto::platform {
namespace {

TEST(WorkerThread, RunsTheWorkOnAnotherThread) {
  std::thread::id ran_on;
  WorkerThread worker;
  ASSERT_TRUE(worker.start([&] { ran_on = std::this_thread::get_id(); }));
  EXPECT_TRUE(worker.started());
  worker.join();
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(WorkerThread, WhatTheWorkThrowsIsThrownByJoin) {
  WorkerThread worker;
  // The start still succeeds, since the exception is kept until join.
  ASSERT_TRUE(worker.start([] { throw std::bad_alloc(); }));
  EXPECT_THROW(worker.join(), std::bad_alloc);
  // Thrown once; the destructor drops nothing further.
  EXPECT_NO_THROW(worker.join());
}

TEST(WorkerThread, TheDestructorWaitsForTheWork) {
  std::atomic<bool> done{false};
  {
    WorkerThread worker;
    ASSERT_TRUE(worker.start([&] {
      // The sleep makes a destructor that did not wait show up: done would still be false after
      // the block.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      done = true;
    }));
  }
  EXPECT_TRUE(done);
}

TEST(WorkerThread, AnUnstartedWorkerJoinsAtOnce) {
  WorkerThread worker;
  EXPECT_FALSE(worker.started());
  EXPECT_NO_THROW(worker.join());
}

TEST(AsyncValue, GivesTheValueFromAWorkerOrFromHere) {
  AsyncValue<std::string> there;
  ASSERT_TRUE(there.start([] { return std::string(100, 'x'); }));
  EXPECT_EQ(there.get(), std::string(100, 'x'));

  AsyncValue<int> here;
  // The work runs without a thread, so started() stays false, yet get() is used in the same way.
  here.run_here([] { return 7; });
  EXPECT_FALSE(here.started());
  EXPECT_EQ(here.get(), 7);
}

TEST(AsyncValue, RethrowsWhatTheWorkThrew) {
  AsyncValue<int> value;
  ASSERT_TRUE(value.start([]() -> int { throw std::runtime_error("checked"); }));
  EXPECT_THROW(value.get(), std::runtime_error);
}

TEST(WorkerThread, ARefusedStartRunsNothing) {
  bool ran = false;
  refuse_worker_threads(true);
  WorkerThread worker;
  const bool started = worker.start([&] { ran = true; });
  // The refusal lasts until it is lifted, so it is switched off before the checks.
  refuse_worker_threads(false);
  EXPECT_FALSE(started);
  EXPECT_FALSE(worker.started());
  EXPECT_NO_THROW(worker.join());
  EXPECT_FALSE(ran);
}

TEST(ThreadStorage, IsReadyOnEveryThread) {
  EXPECT_TRUE(ready_thread_storage());
  // A repeated call on the same thread must succeed too.
  EXPECT_TRUE(ready_thread_storage());
  bool there = false;
  std::thread([&] { there = ready_thread_storage(); }).join();
  EXPECT_TRUE(there);
}

}  // namespace
}  // namespace velto::platform
