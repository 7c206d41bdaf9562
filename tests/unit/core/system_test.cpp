#include "core/system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {

TEST(UnixSecondsFromFileTime, CountsFrom1970PastTheYear2038) {
  constexpr std::uint64_t kTicksPerSecond = 10000000;
  constexpr std::uint64_t k1970 = 116444736000000000;  // 1970-01-01 00:00 in file time
  const struct {
    std::uint64_t ticks;
    std::int64_t seconds;
  } cases[] = {
      {k1970, 0},
      {k1970 + kTicksPerSecond - 1, 0},  // whole seconds, rounded down
      {k1970 - 1, -1},
      {0, -11644473600},  // 1601-01-01 00:00
      // 2038-01-19 03:14:08, the first second a 32-bit time cannot hold
      {k1970 + 2147483648ull * kTicksPerSecond, 2147483648},
      {k1970 + 2208988800ull * kTicksPerSecond, 2208988800},  // 2040-01-01 00:00
      {~0ull, 1833029933770},  // the last file time, in the year 60056
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnixSecondsFromFileTime(c.ticks), c.seconds) << c.ticks;
  }
}

// The clock the cookie store reads is the system's, in seconds since 1970.
TEST(UnixTimeNow, IsTheSystemClock) {
  const auto seconds = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const std::int64_t before = seconds();
  const std::int64_t now = UnixTimeNow();
  const std::int64_t after = seconds();
  EXPECT_GE(now, before - 1);
  EXPECT_LE(now, after + 1);
}

}  // namespace
