// The Windows download in its child process: once the download has answered,
// nothing it started reads or writes any more, and the next one is its own.

#include <gtest/gtest.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "file_contents.h"
#include "scripted_server.h"
#include "temp_dir.h"
#include "url_cache.h"
#include "urldownload/staged_file.h"
#include "urldownload/url_download.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

using Clock = std::chrono::steady_clock;

// The processes this one started that are still there.
int ChildProcesses() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ParentProcessID == GetCurrentProcessId()) {
      const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
      if (process != nullptr) {
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) ++count;
        CloseHandle(process);
      }
    }
  }
  CloseHandle(snapshot);
  return count;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A body without end at full speed: once the download has given up, the server sees
// its connection end, no process of the download is left, nothing stays in the
// service's cache or beside the file, and the next download of the same URL, right
// after, is answered by the server with the whole file.
TEST(DownloadChild, AGiveUpEndsEverythingAndTheNextRunIsItsOwn) {
  TempDir tmp("download_child");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path dest = tmp.Path() / "metoda1.txt";
  std::ofstream(dest, std::ios::binary) << "earlier";
  std::random_device random;
  const std::string stem = "endless" + std::to_string(random());
  const std::string body = PatternBytes(300000);
  ScriptedServer server({{ReadRequest(), Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"),
                          Flood(PatternBytes(64 * 1024))},
                         {ReadRequest(), Send(OkReply(body)), Close()}});
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/" + stem + ".txt";

  EXPECT_NE(
      urldownload::DownloadToFile(url.c_str(), dest.string().c_str(), {.transferTimeoutMs = 2000}),
      urldownload::kOk);
  const auto answered = Clock::now();
  EXPECT_EQ(ChildProcesses(), 0);
  bool ended = false;
  while (!ended && Clock::now() - answered < std::chrono::seconds(10)) {
    ended = !server.Connections().empty() && server.Connections()[0].done;
    if (!ended) Sleep(50);
  }
  EXPECT_TRUE(ended) << "the server still sends 10 s after the answer";
  EXPECT_EQ(ReadAll(dest), "earlier");
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"metoda1.txt"});
  const auto cached = FilesStartingWith(CacheFolder(), stem);
  EXPECT_TRUE(cached.empty()) << cached.front().string();

  EXPECT_EQ(urldownload::DownloadToFile(url.c_str(), dest.string().c_str()), urldownload::kOk);
  EXPECT_EQ(ReadAll(dest), body);
  EXPECT_EQ(ChildProcesses(), 0);
}

// A body that keeps arriving for longer than the no-progress time is no stall, even
// where the service calls back only until the body begins.
TEST(DownloadChild, ABodyThatKeepsArrivingIsNoStall) {
  TempDir tmp("download_child_steady");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path dest = tmp.Path() / "metoda1.txt";
  constexpr int kPieces = 40;
  const std::string piece = PatternBytes(64 * 1024);
  Script script{ReadRequest(),
                Send("HTTP/1.1 200 OK\r\nContent-Length: " +
                     std::to_string(kPieces * piece.size()) + "\r\nConnection: close\r\n\r\n")};
  for (int i = 0; i < kPieces; ++i) {
    script.push_back(Send(piece));
    script.push_back(Pause(100));
  }
  script.push_back(Close());
  ScriptedServer server({script});
  const std::string url =
      "http://127.0.0.1:" + std::to_string(server.Port()) + "/testy/metoda1.txt";
  urldownload::Limits limits;
  limits.noProgressMs = 1500;  // the body takes some 4 s
  EXPECT_EQ(urldownload::DownloadToFile(url.c_str(), dest.string().c_str(), limits),
            urldownload::kOk);
  std::string expected;
  for (int i = 0; i < kPieces; ++i) expected += piece;
  EXPECT_EQ(ReadAll(dest), expected);
}

// On a small volume (P1_SMALL_VOLUME names its root, e.g. "T:\", set by the test
// run): a body without end stops before the free space falls below the volume's
// reserve, leaving no temporary file, and a file that fits is still downloaded whole.
// The body comes without a length and with one of a file server's huge file: the
// service may then write its cache file without naming it until the end, and the
// destination must still keep room for the copy of it.
TEST(DownloadChild, TheDiskKeepsItsReserve) {
  const char* root = std::getenv("P1_SMALL_VOLUME");
  if (root == nullptr || *root == '\0') GTEST_SKIP() << "no small volume (P1_SMALL_VOLUME)";
  for (const std::string length : {"", "Content-Length: 1099511627776\r\n"}) {
    SCOPED_TRACE(length);
    const fs::path folder = fs::path(root) / ("p1reserve" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    const fs::path dest = folder / "metoda1.txt";
    ULARGE_INTEGER available{}, total{};
    ASSERT_TRUE(GetDiskFreeSpaceExA(folder.string().c_str(), &available, &total, nullptr));
    const std::uint64_t reserve = urldownload::ReservedSpace(total.QuadPart);
    const std::string fits =
        PatternBytes(static_cast<std::size_t>((available.QuadPart - reserve) / 4));

    ScriptedServer server(
        {{ReadRequest(), Send("HTTP/1.1 200 OK\r\n" + length + "Connection: close\r\n\r\n"),
          Flood(PatternBytes(64 * 1024))},
         {ReadRequest(), Send(OkReply(fits)), Close()}});
    const std::string url =
        "http://127.0.0.1:" + std::to_string(server.Port()) + "/testy/metoda1.txt";
    // The free space, looked at every few milliseconds while the download runs.
    std::atomic<bool> running{true};
    std::uint64_t lowest = available.QuadPart;
    std::thread watcher([&] {
      while (running) {
        ULARGE_INTEGER now{};
        if (GetDiskFreeSpaceExA(folder.string().c_str(), &now, nullptr, nullptr)) {
          lowest = std::min<std::uint64_t>(lowest, now.QuadPart);
        }
        Sleep(5);
      }
    });
    // No progress for 10 s would end the download otherwise.
    const long status = urldownload::DownloadToFile(
        url.c_str(), dest.string().c_str(), {.transferTimeoutMs = 20000, .noProgressMs = 10000});
    running = false;
    watcher.join();
    std::printf("[ measure  ] free space: %llu before, lowest %llu, reserve %llu\n",
                static_cast<unsigned long long>(available.QuadPart),
                static_cast<unsigned long long>(lowest), static_cast<unsigned long long>(reserve));
    EXPECT_EQ(status, urldownload::kMediumFull);
    EXPECT_GE(lowest, reserve);
    EXPECT_TRUE(Names(folder).empty());

    EXPECT_EQ(urldownload::DownloadToFile(url.c_str(), dest.string().c_str()), urldownload::kOk);
    EXPECT_EQ(ReadAll(dest), fits);
    fs::remove_all(folder);
  }
}

}  // namespace
