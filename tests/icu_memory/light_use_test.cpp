#include "icu_memory/light_use.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <new>

namespace velto::icu_memory {
namespace {

// A text too long for the string's own buffer: ICU allocates it.
icu::UnicodeString allocated_text() {
  icu::UnicodeString text;
  for (int i = 0; i < 8; ++i) text.append(u"forty characters, more than a string holds inline");
  return text;
}

// Ends any failures a test asked for but did not reach.
class LightUseTest : public ::testing::Test {
 protected:
  void TearDown() override { fail_allocations(0, 0); }
};

TEST_F(LightUseTest, AFailureInsideAUseEndsInBadAllocThoughIcuGotItsMemory) {
  const icu::UnicodeString expected = allocated_text();
  const LightUse use;
  fail_allocations(0, 1);
  const icu::UnicodeString text = allocated_text();
  EXPECT_EQ(fail_allocations(0, 0).count, 0u);
  EXPECT_EQ(text, expected);
  EXPECT_TRUE(use.failed());
  EXPECT_THROW(use.finish(), std::bad_alloc);
}

TEST_F(LightUseTest, TheReserveGivenBackByAFailureIsHeldAgainByTheNextUse) {
  {
    const LightUse use;
    ASSERT_TRUE(reserve_held());
    fail_allocations(0, 2);
    allocated_text();
    EXPECT_FALSE(reserve_held());
    // Without the reserve nothing more fails: the second failure waits.
    allocated_text();
    EXPECT_EQ(fail_allocations(0, 1).count, 1u);
  }
  const LightUse next;
  EXPECT_TRUE(reserve_held());
  EXPECT_FALSE(next.failed());
  allocated_text();
  EXPECT_EQ(fail_allocations(0, 0).count, 0u);
  EXPECT_THROW(next.finish(), std::bad_alloc);
}

TEST_F(LightUseTest, UseLightlyGivesTheAnswerOrBadAlloc) {
  const int length = allocated_text().length();
  EXPECT_EQ(use_lightly([] { return allocated_text().length(); }), length);
  EXPECT_THROW(use_lightly([] {
                 fail_allocations(0, 1);
                 return allocated_text().length();
               }),
               std::bad_alloc);
  EXPECT_EQ(use_lightly([] { return allocated_text().length(); }), length);
}

TEST_F(LightUseTest, OnlyAStatusOfMemoryRunningOutIsBadAlloc) {
  // ICU got every allocation it asked for here: no failure was kept.
  ASSERT_EQ(failures_seen(), 0u);
  EXPECT_THROW(check_status(U_MEMORY_ALLOCATION_ERROR), std::bad_alloc);
  for (const UErrorCode status :
       {U_ZERO_ERROR, U_USING_DEFAULT_WARNING, U_ILLEGAL_CHAR_FOUND, U_ILLEGAL_ARGUMENT_ERROR})
    EXPECT_NO_THROW(check_status(status)) << u_errorName(status);
}

}  // namespace
}  // namespace velto::icu_memory
