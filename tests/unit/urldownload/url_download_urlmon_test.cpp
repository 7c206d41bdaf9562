// The system's URL download service (urlmon) as the Windows build drives it: what
// the status callback adds to the service.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "file_contents.h"
#include "scripted_server.h"
#include "temp_dir.h"
#include "urldownload/url_download.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

std::string UrlOf(const ScriptedServer& server) {
  return "http://127.0.0.1:" + std::to_string(server.Port()) + "/testy/metoda1.txt";
}

// A download that stalls after its first bytes ends at the overall bound, as a
// failure, and leaves the earlier file alone. (The service itself waits for minutes:
// the watchdog's abort ends it.)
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

}  // namespace
