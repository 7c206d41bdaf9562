// The download on a small volume: it stops before the volume's free space would
// fall below its reserve, fails as a full disk, removes its temporary file and keeps
// an earlier file; a file that fits is still downloaded whole.
//
// These tests fill a volume, so they run only on a small one that P1_SMALL_VOLUME
// names: tests/wire/small_volume.sh runs them on a tmpfs in a private mount
// namespace (ctest -R wire_small_volume).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>

#include "connectivity/method1.h"
#include "file_contents.h"
#include "loopback.h"
#include "scripted_server.h"
#include "temp_dir.h"
#include "urldownload/disk_reserve.h"
#include "urldownload/url_download.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMiB = 1ull << 20;
// The largest volume these tests agree to fill.
constexpr std::uint64_t kMostVolumeBytes = 256 * kMiB;
// A file system hands out whole blocks, so a file may take a block more than its
// bytes; the reserve holds to within a few of them.
constexpr std::uint64_t kBlockSlack = 64 * 1024;
// The time a failure here may take at most: far below the two-minute bound, with
// room for a loaded machine.
constexpr auto kAllowed = std::chrono::seconds(20);

const std::string kEarlier = std::string("earlier \0 run\r\n", 15);

// The least free space on a volume while it lives, read every millisecond.
class FreeSpaceWatch {
 public:
  explicit FreeSpaceWatch(fs::path folder) : thread_([this, folder] { Watch(folder); }) {}
  ~FreeSpaceWatch() { Stop(); }
  FreeSpaceWatch(const FreeSpaceWatch&) = delete;
  FreeSpaceWatch& operator=(const FreeSpaceWatch&) = delete;

  std::uint64_t Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return least_;
  }

 private:
  void Watch(const fs::path& folder) {
    while (!stop_) {
      std::error_code error;
      const fs::space_info space = fs::space(folder, error);
      if (!error) least_ = std::min<std::uint64_t>(least_, space.available);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::atomic<bool> stop_{false};
  std::uint64_t least_ = UINT64_MAX;
  std::thread thread_;
};

std::string UrlOf(const ScriptedServer& server) {
  return LoopbackUrl(server.Port(), "/testy/metoda1.txt");
}

long long Ms(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

class SmallVolumeTest : public testing::Test {
 protected:
  void SetUp() override {
    BypassProxyForLoopback();
    const char* volume = std::getenv("P1_SMALL_VOLUME");
    if (volume == nullptr || *volume == '\0') {
      GTEST_SKIP() << "P1_SMALL_VOLUME names no small volume to fill; "
                      "tests/wire/small_volume.sh runs these tests on a tmpfs";
    }
    std::error_code error;
    const fs::space_info space = fs::space(volume, error);
    ASSERT_FALSE(error) << volume << ": " << error.message();
    if (space.capacity > kMostVolumeBytes) {
      GTEST_SKIP() << "P1_SMALL_VOLUME (" << volume << ") is on a volume of "
                   << space.capacity / kMiB << " MiB; these tests fill their volume and run "
                   << "only on one of at most " << kMostVolumeBytes / kMiB << " MiB";
    }
    tmp_.emplace("small_volume", volume);
    ASSERT_FALSE(tmp_->Path().empty());
    dir_ = tmp_->Path();
    dest_ = dir_ / "metoda1.txt";
    std::ofstream(dest_, std::ios::binary) << kEarlier;
  }

  fs::space_info Space() const { return fs::space(dir_); }

  // Whether the volume's free space is back to at least what it was, within 10 s.
  bool SpaceComesBack(std::uint64_t available) const {
    for (int i = 0; i < 1000; ++i) {
      if (Space().available + kBlockSlack >= available) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::optional<TempDir> tmp_;
  fs::path dir_;
  fs::path dest_;
};

struct Pace {
  const char* name;
  int msBetween;  // between pieces of 64 KiB
};

// The case's name where a test shows its parameter.
void PrintTo(const Pace& pace, std::ostream* os) { *os << pace.name; }

class EndlessBodyTest : public SmallVolumeTest, public testing::WithParamInterface<Pace> {};

TEST_P(EndlessBodyTest, FailsAsAFullDiskBeforeTheReserveAndKeepsTheEarlierFile) {
  const fs::space_info before = Space();
  const std::uint64_t reserve = urldownload::ReservedSpace(before.capacity);
  ScriptedServer server({{ReadRequest(), Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"),
                          Flood(PatternBytes(64 * 1024), GetParam().msBetween)}});
  FreeSpaceWatch watch(dir_);
  const auto start = Clock::now();
  const long status = urldownload::DownloadToFile(UrlOf(server).c_str(), dest_.string().c_str());
  const auto took = Clock::now() - start;
  const std::uint64_t least = watch.Stop();
  std::printf(
      "[ measure  ] %s: status 0x%08lX after %lld ms; volume %llu KiB, %llu KiB free "
      "before, least free %llu KiB, reserve %llu KiB\n",
      GetParam().name, static_cast<unsigned long>(status) & 0xFFFFFFFFul, Ms(took),
      static_cast<unsigned long long>(before.capacity / 1024),
      static_cast<unsigned long long>(before.available / 1024),
      static_cast<unsigned long long>(least / 1024),
      static_cast<unsigned long long>(reserve / 1024));

  EXPECT_EQ(status, urldownload::kMediumFull);
  EXPECT_GE(least + kBlockSlack, reserve) << "the free space fell below the reserve";
  EXPECT_LT(least, reserve + 8 * kMiB) << "the download stopped long before the reserve";
  EXPECT_LT(took, kAllowed);
  EXPECT_EQ(ReadAll(dest_), kEarlier);
  EXPECT_EQ(Entries(), std::set<std::string>{"metoda1.txt"});
  // The removed file's space comes back once its last close, off the answer's path,
  // has run.
  EXPECT_TRUE(SpaceComesBack(before.available)) << "the volume did not get its space back";
}

INSTANTIATE_TEST_SUITE_P(SmallVolume, EndlessBodyTest,
                         testing::Values(Pace{"FastNetwork", 5}, Pace{"MemorySpeed", 0}),
                         [](const testing::TestParamInfo<Pace>& info) {
                           return std::string(info.param.name);
                         });

// A file that leaves the reserve free is downloaded whole, however close it comes;
// one that would not is refused as soon as it would reach the reserve.
TEST_F(SmallVolumeTest, AFileThatLeavesTheReserveFreeIsDownloadedWhole) {
  struct Case {
    const char* name;
    long long beyondRoom;  // bytes past the room above the reserve (negative: short of it)
    long expected;
  };
  const Case cases[] = {
      {"1 MiB short of the reserve", -static_cast<long long>(kMiB), urldownload::kOk},
      {"1 MiB into the reserve", static_cast<long long>(kMiB), urldownload::kMediumFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dest_, std::ios::binary | std::ios::trunc) << kEarlier;
    const fs::space_info space = Space();
    const std::uint64_t room = space.available - urldownload::ReservedSpace(space.capacity);
    const std::string body = PatternBytes(static_cast<std::size_t>(room + c.beyondRoom));
    ScriptedServer server({{ReadRequest(), Send(OkReply(body)), Close()}});
    EXPECT_EQ(urldownload::DownloadToFile(UrlOf(server).c_str(), dest_.string().c_str()),
              c.expected);
    // Compared as a whole, not printed: the body is megabytes long.
    const std::string kept = ReadAll(dest_);
    EXPECT_TRUE(kept == (c.expected == urldownload::kOk ? body : kEarlier))
        << kept.size() << " bytes in the destination";
    EXPECT_EQ(Entries(), std::set<std::string>{"metoda1.txt"});
  }
}

// What the user waits for: Method 1 beside a program on the small volume, against a
// body without end at memory speed, says "Nie dziala".
TEST_F(SmallVolumeTest, MethodOneSaysItDoesNotWorkOnceTheVolumeWouldFill) {
  ScriptedServer server({{ReadRequest(), Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"),
                          Flood(PatternBytes(64 * 1024))}});
  const fs::space_info before = Space();
  FreeSpaceWatch watch(dir_);
  const auto start = Clock::now();
  const std::string verdict = RunMethod1(Method1Destination(dir_ / "Project1"), UrlOf(server));
  const auto took = Clock::now() - start;
  const std::uint64_t least = watch.Stop();
  std::printf("[ measure  ] Method 1: \"%s\" after %lld ms, %llu KiB written at the most\n",
              verdict.c_str(), Ms(took),
              static_cast<unsigned long long>((before.available - least) / 1024));
  EXPECT_EQ(verdict, "Nie dziala");
  EXPECT_GE(least + kBlockSlack, urldownload::ReservedSpace(before.capacity));
  EXPECT_LT(took, kAllowed);
  EXPECT_EQ(ReadAll(dest_), kEarlier);
  EXPECT_EQ(Entries(), std::set<std::string>{"metoda1.txt"});
  EXPECT_TRUE(SpaceComesBack(before.available)) << "the volume did not get its space back";
}

}  // namespace
