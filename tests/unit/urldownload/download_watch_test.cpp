// The bounds the program holds a download to from outside the service: the whole
// time, the time without progress (a report, or a file that grows), and the memory
// the download's process takes past its size when the request went out.

#include "urldownload/download_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {

using std::chrono::milliseconds;
using urldownload::DownloadWatch;

constexpr urldownload::Limits kLimits{
    .transferTimeoutMs = 20000, .memoryGrowthBytes = 1000, .noProgressMs = 2000};
const DownloadWatch::Clock::time_point kStart{};

// The child has DownloadWatch::kStartAllowance (10 s) to start the service; the whole
// time counts from the press, however late the child starts.
TEST(DownloadWatch, EndsAtTheDeadlineFromThePressOrAfterTheTimeWithoutProgress) {
  struct Case {
    const char* name;
    int reportAtMs;  // -1: no report
    int growthAtMs;  // -1: no growth of the files
    int verdictAtMs;
    long expected;
  };
  const Case cases[] = {
      {"a child that has not reported yet", -1, -1, 10000, urldownload::kOk},
      {"a child that never started the service", -1, -1, 10001, urldownload::kConnectionTimeout},
      {"reported, then silent", 1000, -1, 3001, urldownload::kConnectionTimeout},
      {"reported, silent just within", 1000, -1, 3000, urldownload::kOk},
      {"a file that grows is progress", 1000, 2500, 4000, urldownload::kOk},
      {"growth goes stale too", 1000, 2500, 4501, urldownload::kConnectionTimeout},
      {"just before the deadline", 5000, 19000, 19999, urldownload::kOk},
      {"the deadline counts from the press, not the first report", 5000, 19000, 20000,
       urldownload::kConnectionTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadWatch watch(kLimits, kStart);
    EXPECT_EQ(watch.Deadline(), kStart + milliseconds(kLimits.transferTimeoutMs));
    if (c.reportAtMs >= 0) watch.Reported(kStart + milliseconds(c.reportAtMs), false, 5000);
    if (c.growthAtMs >= 0) watch.Written(kStart + milliseconds(c.growthAtMs), 4096);
    EXPECT_EQ(watch.Verdict(kStart + milliseconds(c.verdictAtMs), 5000), c.expected);
  }
}

// A deadline shorter than the start allowance ends a child that has not started.
TEST(DownloadWatch, ADeadlineBeforeTheStartAllowanceEndsASilentChild) {
  DownloadWatch watch({.transferTimeoutMs = 2000}, kStart);
  EXPECT_EQ(watch.Verdict(kStart + milliseconds(1999), 0), urldownload::kOk);
  EXPECT_EQ(watch.Verdict(kStart + milliseconds(2000), 0), urldownload::kConnectionTimeout);
}

// A download that waited for another's before its child started: the child's start
// allowance counts from its start, the deadline still from the press.
TEST(DownloadWatch, TheStartAllowanceCountsFromTheChildsStart) {
  DownloadWatch watch(kLimits, kStart);
  watch.ChildStarted(kStart + milliseconds(15000));
  EXPECT_EQ(watch.Verdict(kStart + milliseconds(19999), 0), urldownload::kOk);
  EXPECT_EQ(watch.Verdict(kStart + milliseconds(20000), 0), urldownload::kConnectionTimeout);
  DownloadWatch later(kLimits, kStart);
  later.ChildStarted(kStart + milliseconds(5000));
  EXPECT_EQ(later.Verdict(kStart + milliseconds(15000), 0), urldownload::kOk);
  EXPECT_EQ(later.Verdict(kStart + milliseconds(15001), 0), urldownload::kConnectionTimeout);
}

TEST(DownloadWatch, MemoryCountsFromTheRequest) {
  DownloadWatch watch(kLimits, kStart);
  EXPECT_EQ(watch.Verdict(kStart, 1'000'000), urldownload::kOk) << "no baseline yet";
  watch.Reported(kStart + milliseconds(10), false, 3000);  // the binding starts
  EXPECT_EQ(watch.Verdict(kStart + milliseconds(20), 4001), urldownload::kOutOfMemory);
  watch.Reported(kStart + milliseconds(30), true, 6000);  // the request goes out
  EXPECT_EQ(watch.Verdict(kStart + milliseconds(40), 7000), urldownload::kOk);
  watch.Reported(kStart + milliseconds(50), true, 6500);  // a later report moves nothing
  EXPECT_EQ(watch.Verdict(kStart + milliseconds(60), 7001), urldownload::kOutOfMemory);
  EXPECT_EQ(watch.Verdict(kStart + milliseconds(60), 0), urldownload::kOk) << "unreadable";
}

// The service's 32-bit count of the body's bytes, followed past 4 GiB: a wrap adds the
// range; a small fall is a new reply, counted from its start.
TEST(ReceivedBytes, FollowsTheServicesCountPastItsRange) {
  constexpr std::uint64_t kGiB = 1ull << 30;
  const struct {
    const char* name;
    std::uint64_t known;
    std::uint32_t count;
    std::uint64_t expected;
  } cases[] = {
      {"the first count", 0, 8192, 8192},
      {"a count that grows", 8192, 1 << 20, 1 << 20},
      {"the same count again", 1 << 20, 1 << 20, 1 << 20},
      {"a wrap", 4 * kGiB - 4096, 4096, 4 * kGiB + 4096},
      {"growth past the first wrap", 4 * kGiB + 4096, 1 << 20, 4 * kGiB + (1 << 20)},
      {"a second wrap", 8 * kGiB - 1, 0, 8 * kGiB},
      {"a new reply after a redirect", 70000, 100, 100},
      {"a new reply past a wrap", 4 * kGiB + 70000, 100, 4 * kGiB + 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(urldownload::ReceivedBytes(c.known, c.count), c.expected);
  }
}

}  // namespace
