#include "platform/address_reserve.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace velto::platform {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(AddressReserve, IsHeldUntilReleasedAndCanBeHeldAgain) {
  AddressReserve reserve(4 * kMiB);
  EXPECT_FALSE(reserve.held());
  ASSERT_TRUE(reserve.hold());
  EXPECT_TRUE(reserve.held());
  EXPECT_TRUE(reserve.hold());  // already held: nothing more is mapped
  reserve.release();
  EXPECT_FALSE(reserve.held());
  reserve.release();  // nothing to give back
  EXPECT_TRUE(reserve.hold());
  reserve.release();
}

// Under an address-space limit a reserve that does not fit is refused, and
// one given back makes room for another of its size.
TEST(AddressReserve, CountsAgainstTheAddressSpaceLimit) {
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    AddressReserve first(256 * kMiB);
    AddressReserve second(256 * kMiB);
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || !first.hold()) _exit(10);
    // Room for about one of them: what is mapped now, plus 300 MiB.
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    if (pages == 0) _exit(11);
    limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 300 * kMiB;
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(12);
    AddressReserve third(512 * kMiB);
    if (third.hold()) _exit(13);
    first.release();
    if (!second.hold()) _exit(14);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace velto::platform
