// Downloads through the system's URL download service (urlmon) as the Windows
// build drives it, against scripted servers: the bound, the cache, the resources.

#include <gtest/gtest.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <urlmon.h>
#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "file_contents.h"
#include "loopback.h"
#include "scripted_server.h"
#include "temp_dir.h"
#include "url_cache.h"
#include "urldownload/url_download.h"
#include "urldownload/urlmon_callback.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

std::string UrlOf(const ScriptedServer& server, const std::string& path = "/testy/metoda1.txt") {
  return LoopbackUrl(server.Port(), path);
}

// A reply any cache may keep and answer with for a day.
const std::string kCacheable = "Cache-Control: public, max-age=86400\r\n";

// A download that stalls after its first bytes ends at the overall bound, as a
// failure, and leaves the earlier file alone. (The service itself waits for minutes:
// the program ends the download's process.)
TEST(UrlmonDownload, StalledDownloadEndsAtTheOverallBound) {
  TempDir tmp("urlmon_test");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path dest = tmp.Path() / "metoda1.txt";
  std::ofstream(dest, std::ios::binary) << "earlier";
  ScriptedServer server(
      {{ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nab"), HoldOpen(60000)}});
  urldownload::Limits limits;
  limits.transferTimeoutMs = 2000;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(urldownload::DownloadToFile(UrlOf(server).c_str(), dest.string().c_str(), limits),
            urldownload::kConnectionTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(ReadAll(dest), "earlier");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 1);
}

bool InCache(const std::string& url) {
  DWORD size = 0;
  if (GetUrlCacheEntryInfoA(url.c_str(), nullptr, &size)) return true;
  return GetLastError() != ERROR_FILE_NOT_FOUND;
}

// After every run, whatever its end, the service's cache holds no entry and no file
// for the URL or a redirect's target.
TEST(UrlmonDownload, NoCopyStaysInTheCache) {
  TempDir tmp("urlmon_cache");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path cache = CacheFolder();
  ASSERT_FALSE(cache.empty());
  std::random_device random;
  const std::string stem = "cachecheck" + std::to_string(random());
  const std::string target = "/" + stem + "-target.txt";
  struct Case {
    const char* name;
    std::vector<Script> scripts;
    bool succeeds;
  };
  // The bound cuts the stalled case short; the others get the time a download's
  // process takes to start on a loaded machine, which counts against the bound.
  constexpr long kStalledBoundMs = 2000, kBoundMs = 60000;
  const Case cases[] = {
      {"success", {{ReadRequest(), Send(OkReply("cached?", kCacheable)), Close()}}, true},
      {"404",
       {{ReadRequest(),
         Send("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n" + kCacheable +
              "\r\nnone"),
         Close()}},
       false},
      {"redirect",
       {{ReadRequest(),
         Send("HTTP/1.1 302 Found\r\nLocation: " + target +
              "\r\nContent-Length: 0\r\nConnection: close\r\n" + kCacheable + "\r\n"),
         Close()},
        {ReadRequest(), Send(OkReply("moved", kCacheable)), Close()}},
       true},
      {"stalled",
       {{ReadRequest(),
         Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n" + kCacheable + "\r\n" +
              PatternBytes(50000)),
         HoldOpen(30000)}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.scripts);
    const std::string url = UrlOf(server, "/" + stem + ".txt");
    const fs::path dest = tmp.Path() / "metoda1.txt";
    const long status =
        urldownload::DownloadToFile(url.c_str(), dest.string().c_str(),
                                    {.transferTimeoutMs = c.succeeds ? kBoundMs : kStalledBoundMs});
    EXPECT_EQ(status == urldownload::kOk, c.succeeds) << status;
    EXPECT_FALSE(InCache(url));
    EXPECT_FALSE(InCache(UrlOf(server, target)));
    // Also of an aborted download, whose file wine's service keeps open for as long
    // as the server holds the connection: the download's process is gone by now.
    const auto files = FilesStartingWith(cache, stem);
    EXPECT_TRUE(files.empty()) << files.front().string();
  }
}

// The number of threads of this process, from a snapshot of the system's threads.
int ThreadCount() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

// The number of open handles of this process: the system's count where it keeps
// one (wine answers 0), else the handle values below 64 Ki that name a handle.
int HandleCount() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) {
    return static_cast<int>(count);
  }
  int open = 0;
  for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++open;
  }
  return open;
}

// Runs in a row leave no thread, handle or reference behind: the counts after 20
// runs are those after the first (which loads the service and may start its own
// lasting threads), give or take what the system keeps for a while. (Each run starts
// a process of its own, which takes up to a few seconds under wine: 20 runs
// still show a leak of one handle or thread a run.)
TEST(UrlmonDownload, ManyRunsLeaveNoThreadOrHandleBehind) {
  constexpr int kRuns = 20;
  constexpr int kSlack = 8;
  TempDir tmp("urlmon_runs");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path dest = tmp.Path() / "metoda1.txt";
  ScriptedServer server(
      std::vector<Script>(kRuns + 1, {ReadRequest(), Send(OkReply("x")), Close()}));
  const std::string url = UrlOf(server);
  ASSERT_EQ(urldownload::DownloadToFile(url.c_str(), dest.string().c_str()), urldownload::kOk);
  Sleep(500);
  const int handlesBefore = HandleCount();
  const int threadsBefore = ThreadCount();
  for (int run = 0; run < kRuns; ++run) {
    ASSERT_EQ(urldownload::DownloadToFile(url.c_str(), dest.string().c_str()), urldownload::kOk)
        << "run " << run;
  }
  Sleep(500);
  const int handlesAfter = HandleCount();
  const int threadsAfter = ThreadCount();
  std::printf("[ measure  ] %d runs: handles %d -> %d, threads %d -> %d\n", kRuns, handlesBefore,
              handlesAfter, threadsBefore, threadsAfter);
  ASSERT_GT(handlesBefore, 0);
  ASSERT_GT(threadsBefore, 0);
  EXPECT_LE(handlesAfter, handlesBefore + kSlack);
  EXPECT_LE(threadsAfter, threadsBefore + kSlack);
}

}  // namespace
