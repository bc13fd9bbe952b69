#include "i18n/icu/icu_memory.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <new>

namespace velto::i18n::icu_memory {
namespace {

// A text too long for the string's own buffer: the library allocates it.
icu::UnicodeString allocated_text() {
  icu::UnicodeString text;
  for (int i = 0; i < 8; ++i) text.append(u"forty characters, more than a string holds inline");
  return text;
}

// Ends any failures a test asked for but did not reach.
class IcuMemory : public ::testing::Test {
 protected:
  void TearDown() override { fail_allocations(0, 0); }
};

TEST_F(IcuMemory, AFailedAllocationEndsTheUseInBadAllocYetTheLibraryNeverSeesIt) {
  const icu::UnicodeString expected = allocated_text();
  const LibraryUse use;
  EXPECT_FALSE(use.failed());
  fail_allocations(0, 1);
  const icu::UnicodeString text = allocated_text();
  // The reserve made room for the second try: the text is whole.
  EXPECT_FALSE(text.isBogus());
  EXPECT_EQ(text, expected);
  const PendingFailures left = fail_allocations(0, 0);
  EXPECT_EQ(left.skip, 0u);
  EXPECT_EQ(left.count, 0u);
  EXPECT_TRUE(use.failed());
  EXPECT_THROW(use.finish(), std::bad_alloc);
}

TEST_F(IcuMemory, AfterAFailureNothingFailsUntilAUseHoldsTheReserveAgain) {
  {
    const LibraryUse use;
    fail_allocations(0, 2);
    allocated_text();
    allocated_text();
    // The reserve went with the first failure: the second is still to come.
    EXPECT_EQ(fail_allocations(0, 2).count, 1u);
  }
  const LibraryUse again;  // holds the reserve again
  allocated_text();
  EXPECT_EQ(fail_allocations(0, 0).count, 1u);
  EXPECT_TRUE(again.failed());
}

TEST_F(IcuMemory, SkippedAllocationsSucceedAndAreCounted) {
  const LibraryUse use;
  fail_allocations(1000000, 1);
  allocated_text();
  const PendingFailures left = fail_allocations(0, 0);
  EXPECT_LT(left.skip, 1000000u);
  EXPECT_EQ(left.count, 1u);
  EXPECT_FALSE(use.failed());
  EXPECT_NO_THROW(use.finish());
}

TEST_F(IcuMemory, UseLibraryReturnsTheWorksAnswerOrThrows) {
  EXPECT_EQ(use_library([] { return allocated_text().length(); }), allocated_text().length());
  EXPECT_THROW(use_library([] {
                 fail_allocations(0, 1);
                 return allocated_text().length();
               }),
               std::bad_alloc);
}

TEST_F(IcuMemory, AnEpochMovesOnceForEachRunOfFailures) {
  FailureEpoch epoch;
  EXPECT_FALSE(epoch.moved());
  {
    const LibraryUse use;
    fail_allocations(0, 1);
    allocated_text();
  }
  EXPECT_TRUE(epoch.moved());
  EXPECT_FALSE(epoch.moved());
}

}  // namespace
}  // namespace velto::i18n::icu_memory
