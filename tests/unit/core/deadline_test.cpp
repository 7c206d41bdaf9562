#include "core/deadline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>

namespace {

using namespace std::chrono_literals;

TEST(MillisecondsUntil, RoundsUpSoThatAWaitNeverEndsEarly) {
  const std::chrono::steady_clock::time_point now{};
  const struct {
    std::chrono::nanoseconds left;
    int milliseconds;
  } cases[] = {
      {-1h, 0},
      {-1ns, 0},
      {0ns, 0},
      {1ns, 1},
      {999us, 1},
      {1ms, 1},
      {1ms + 1ns, 2},
      {1500us, 2},
      {120s, 120000},
      {std::chrono::milliseconds(INT_MAX) - 1ns, INT_MAX},
      {std::chrono::milliseconds(INT_MAX) + 1ms, INT_MAX},
      {std::chrono::hours(24 * 365), INT_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MillisecondsUntil(now + c.left, now), c.milliseconds) << c.left.count() << " ns";
  }
}

}  // namespace
