// The download against servers that stall, flood or fool it, through the real
// download path of the platform (libcurl on Linux, the system's service on
// Windows): every case ends within its bound as a failure, the earlier file stays
// byte for byte, and no temporary file stays beside it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "file_contents.h"
#include "loopback.h"
#include "scripted_server.h"
#include "temp_dir.h"
#include "urldownload/url_download.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

using Clock = std::chrono::steady_clock;

// The overall bound these cases run with, and the time each may take at most: the
// bound, the start of the download's process (on Windows) and the end of the
// server's script, with room for a loaded machine.
constexpr long kBoundMs = 3000;
constexpr auto kAllowed = std::chrono::seconds(20);

struct HostileCase {
  const char* name;
  std::vector<Script> scripts;
  urldownload::Limits limits{.transferTimeoutMs = kBoundMs};
  // The failure expected from the system's service, where it matters which rule
  // ended the download; 0 for any failure.
  long windowsStatus = 0;
  // The most the case may take; a case whose own bounds are longer says so.
  std::chrono::seconds allowed = kAllowed;
};

// The case's name where a test shows its parameter.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

std::vector<Script> Repeated(const Script& script, std::size_t times) {
  return std::vector<Script>(times, script);
}

std::vector<HostileCase> Cases() {
  const std::string bigHeader = "X-Flood: " + PatternBytes(1000) + "\r\n";
  return {
      // 64 KiB every 5 ms: a fast network's pace.
      {"EndlessBodyWithoutLength",
       {{ReadRequest(), Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"),
         Flood(PatternBytes(64 * 1024), 5)}}},
      {"EndlessBodyAtMemorySpeed",
       {{ReadRequest(), Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"),
         Flood(PatternBytes(64 * 1024))}}},
      {"TrickleOfOneByteASecond",
       {{ReadRequest(),
         Trickle("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + PatternBytes(100), 1000)}}},
      {"SilentAfterTheHeaders",
       {{ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n"), HoldOpen(60000)}}},
      {"HeaderFlood", {{ReadRequest(), Send("HTTP/1.1 200 OK\r\n"), Flood(bigHeader)}}},
      // The system's service keeps the header block in memory for as long as it
      // lasts: the memory bound ends it long before the time bounds would. (libcurl
      // refuses a header block past its own limit at once.)
      {"HeaderFloodPastTheMemoryBound",
       {{ReadRequest(), Send("HTTP/1.1 200 OK\r\n"), Flood(bigHeader)}},
       {.transferTimeoutMs = 600000, .memoryGrowthBytes = 16 * 1024 * 1024},
       urldownload::kOutOfMemory,
       // Filling 16 MiB takes a loaded or emulated machine longer than the other
       // cases take; still far below the 600 s that the time bound would take.
       std::chrono::seconds(120)},
      {"RedirectLoop",
       Repeated({ReadRequest(),
                 Send("HTTP/1.1 302 Found\r\nLocation: /testy/metoda1.txt\r\nContent-Length: "
                      "0\r\n\r\n"),
                 WaitForClientClose(10000)},
                200)},
      {"RedirectWithoutLocation",
       {{ReadRequest(),
         Send("HTTP/1.1 302 Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nthe page."),
         Close()}}},
      {"Unauthorized",
       {{ReadRequest(),
         Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"test\"\r\n"
              "Content-Length: 6\r\nConnection: close\r\n\r\ndenied"),
         Close()}},
       {.transferTimeoutMs = kBoundMs},
       urldownload::kAccessDenied},
      // No window asks for credentials: the download fails as denied, at once.
      {"ProxyAuthenticationRequired",
       {{ReadRequest(),
         Send("HTTP/1.1 407 Proxy Authentication Required\r\n"
              "Proxy-Authenticate: Basic realm=\"test\"\r\n"
              "Content-Length: 6\r\nConnection: close\r\n\r\ndenied"),
         Close()}},
       {.transferTimeoutMs = kBoundMs},
       urldownload::kAccessDenied},
      {"LengthLongerThanTheBody",
       {{ReadRequest(),
         Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nshort"),
         Close()}}},
      {"ResetInTheMiddleOfTheBody",
       {{ReadRequest(),
         Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + PatternBytes(5000)), Pause(200),
         Reset()}}},
  };
}

class HostileDownloadTest : public testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override {
    BypassProxyForLoopback();
    ASSERT_FALSE(tmp_.Path().empty());
  }

  testsupport::TempDir tmp_{"hostile_download"};
};

TEST_P(HostileDownloadTest, FailsWithinTheBoundAndKeepsTheEarlierFile) {
  const fs::path dest = tmp_.Path() / "metoda1.txt";
  const std::string earlier = std::string("earlier \0 run\r\n", 15);
  std::ofstream(dest, std::ios::binary) << earlier;
  ScriptedServer server(GetParam().scripts);
  const std::string url = LoopbackUrl(server.Port(), "/testy/metoda1.txt");

  const auto start = Clock::now();
  const long status =
      urldownload::DownloadToFile(url.c_str(), dest.string().c_str(), GetParam().limits);
  const auto took = Clock::now() - start;
  std::printf(
      "[ measure  ] %s: status 0x%08lX after %lld ms\n", GetParam().name,
      static_cast<unsigned long>(status) & 0xFFFFFFFFul,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

  EXPECT_NE(status, urldownload::kOk);
#ifdef _WIN32
  if (GetParam().windowsStatus != 0) {
    EXPECT_EQ(status, GetParam().windowsStatus);
  }
#endif
  EXPECT_LT(took, GetParam().allowed);
  EXPECT_EQ(ReadAll(dest), earlier);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(tmp_.Path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::set<std::string>{"metoda1.txt"});
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileDownloadTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
