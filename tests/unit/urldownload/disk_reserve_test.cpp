// The free space a download leaves on its volume, and when a writer looks at it.

#include "urldownload/disk_reserve.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {

constexpr std::uint64_t kMiB = 1ull << 20, kGiB = 1ull << 30;

TEST(DiskReserve, LeavesTheLesserOfOneGibibyteAndATenthOfTheVolume) {
  struct Case {
    std::uint64_t available, total, write;
    bool fits;
  };
  const Case cases[] = {
      // A 64 MiB volume keeps 6.4 MiB free.
      {64 * kMiB, 64 * kMiB, 57 * kMiB, true},
      {64 * kMiB, 64 * kMiB, 58 * kMiB, false},
      // A 1 TiB volume keeps 1 GiB free, not 100 GiB.
      {2 * kGiB, 1024 * kGiB, kGiB, true},
      {2 * kGiB, 1024 * kGiB, kGiB + 1, false},
      // Already below the reserve: not one more byte.
      {kGiB - 1, 1024 * kGiB, 0, false},
      {0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.available << " of " << c.total << " + " << c.write);
    EXPECT_EQ(urldownload::FitsAboveReserve(c.available, c.total, c.write), c.fits);
  }
  EXPECT_EQ(urldownload::ReservedSpace(10 * kGiB), kGiB);
  EXPECT_EQ(urldownload::ReservedSpace(5 * kGiB), kGiB / 2);
}

// A writer looks again after 4 MiB or 200 ms since its last look, whichever comes
// first, and before any write the last look's space above the reserve does not hold.
TEST(SpaceBudget, LooksAgainAfterFourMebibytesOrTwoHundredMillisecondsOrBeforeTheReserve) {
  using Clock = urldownload::SpaceBudget::Clock;
  using std::chrono::milliseconds;
  const Clock::time_point t0{};
  // A 1 TiB volume keeps 1 GiB free: with 1 GiB + 10 MiB free, 10 MiB are above it.
  constexpr std::uint64_t kTotal = 1024 * kGiB, kAvailable = kGiB + 10 * kMiB;
  struct Case {
    const char* name;
    std::uint64_t spent;  // written since the look
    milliseconds since;   // since the look
    std::uint64_t write;
    bool covered;
  };
  const Case cases[] = {
      {"fresh look", 0, milliseconds(0), 100 * 1024, true},
      {"just under 4 MiB written", 4 * kMiB - 1, milliseconds(0), 100 * 1024, true},
      {"4 MiB written", 4 * kMiB, milliseconds(0), 1, false},
      {"just under 200 ms", 0, milliseconds(199), 1, true},
      {"200 ms", 0, milliseconds(200), 1, false},
      {"a write larger than 4 MiB after a fresh look", 0, milliseconds(0), 5 * kMiB, true},
      {"all that is above the reserve", 0, milliseconds(0), 10 * kMiB, true},
      {"one byte more than is above the reserve", 0, milliseconds(0), 10 * kMiB + 1, false},
      {"the rest above the reserve", 3 * kMiB, milliseconds(0), 7 * kMiB, true},
      {"one byte past the rest", 3 * kMiB, milliseconds(0), 7 * kMiB + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    urldownload::SpaceBudget budget;
    EXPECT_FALSE(budget.Covers(0, t0)) << "no look yet";
    budget.Renew(kAvailable, kTotal, t0);
    budget.Spend(c.spent);
    EXPECT_EQ(budget.Covers(c.write, t0 + c.since), c.covered);
  }
}

TEST(SpaceBudget, AVolumeAtOrBelowItsReserveTakesNothingAndAnUnreadOneTakesAll) {
  const urldownload::SpaceBudget::Clock::time_point t0{};
  urldownload::SpaceBudget budget;
  budget.Renew(kGiB, 1024 * kGiB, t0);
  EXPECT_TRUE(budget.Covers(0, t0));
  EXPECT_FALSE(budget.Covers(1, t0));
  budget.Renew(kGiB / 2, 1024 * kGiB, t0);
  EXPECT_FALSE(budget.Covers(1, t0));
  // A volume whose space could not be read stops nothing; its own error will.
  budget.RenewUnread(t0);
  EXPECT_TRUE(budget.Covers(kGiB, t0));
  budget.Spend(4 * kMiB);
  EXPECT_FALSE(budget.Covers(1, t0)) << "it is looked at again all the same";
}

}  // namespace
