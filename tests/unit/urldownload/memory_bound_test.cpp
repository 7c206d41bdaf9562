// The download's memory rule: a download ends once the process's memory has grown
// more than the bound past its size at the start, and never on a figure that could
// not be read.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "urldownload/download_watch.h"

namespace {

constexpr unsigned long long kMiB = 1024 * 1024;

struct MemoryCase {
  const char* name;
  unsigned long long atStart;
  unsigned long long now;
  unsigned long long limit;
  bool ends;
};

class MemoryBoundTest : public testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryBoundTest, EndsTheDownloadOnlyPastTheBound) {
  const MemoryCase& c = GetParam();
  EXPECT_EQ(urldownload::MemoryGrewPastLimit(c.atStart, c.now, c.limit), c.ends);
}

constexpr unsigned long long kMax = std::numeric_limits<unsigned long long>::max();

INSTANTIATE_TEST_SUITE_P(
    Figures, MemoryBoundTest,
    testing::Values(MemoryCase{"Unchanged", 30 * kMiB, 30 * kMiB, 64 * kMiB, false},
                    MemoryCase{"GrownToTheBound", 30 * kMiB, 94 * kMiB, 64 * kMiB, false},
                    MemoryCase{"OneBytePastTheBound", 30 * kMiB, 94 * kMiB + 1, 64 * kMiB, true},
                    // Memory given back since the start is no growth, not a huge one.
                    MemoryCase{"Shrunk", 94 * kMiB, 30 * kMiB, 64 * kMiB, false},
                    MemoryCase{"StartUnreadable", 0, 200 * kMiB, 64 * kMiB, false},
                    MemoryCase{"NowUnreadable", 30 * kMiB, 0, 64 * kMiB, false},
                    MemoryCase{"ZeroBoundAnyGrowth", 30 * kMiB, 30 * kMiB + 1, 0, true},
                    MemoryCase{"WholeRange", 1, kMax, kMax - 2, true}),
    [](const testing::TestParamInfo<MemoryCase>& info) { return std::string(info.param.name); });

}  // namespace
