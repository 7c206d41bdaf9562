// The download on both platforms, whatever service runs it: the status each reply
// gets, and what a run clears before it starts.

#include "urldownload/url_download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "file_contents.h"
#include "loopback.h"
#include "scripted_server.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// The status of each kind of reply, with libcurl and with the system's service
// (kAnyFailure where the service's own code may vary), and the file it leaves: the
// body after a success, the earlier file after a failure.
constexpr long kAnyFailure = 1;  // no status of the download's: they are 0 or negative

TEST(DownloadStatus, EachReplyGetsItsStatusOnEachPlatform) {
  BypassProxyForLoopback();
  TempDir tmp("download_status");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path dest = tmp.Path() / "metoda1.txt";
  struct Case {
    const char* name;
    std::string reply;
    long curl;
    long urlmon;
  };
  const auto reply = [](const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  };
  const Case cases[] = {
      {"success", reply("200 OK", "the file"), urldownload::kOk, urldownload::kOk},
      {"an empty file", reply("200 OK", ""), urldownload::kOk, urldownload::kOk},
      {"404", reply("404 Not Found", "no such file"), urldownload::kObjectNotFound,
       urldownload::kObjectNotFound},
      {"410", reply("410 Gone", "gone"), urldownload::kObjectNotFound,
       urldownload::kObjectNotFound},
      {"403", reply("403 Forbidden", "no"), urldownload::kAccessDenied, urldownload::kAccessDenied},
      {"500", reply("500 Internal Server Error", "oops"), urldownload::kDownloadFailure,
       urldownload::kDownloadFailure},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nshort",
       urldownload::kDownloadFailure, kAnyFailure},
      {"no reply", "", urldownload::kDownloadFailure, kAnyFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dest, std::ios::binary | std::ios::trunc) << "earlier";
    ScriptedServer server({{ReadRequest(), Send(c.reply), Close()}});
    const long status =
        urldownload::DownloadToFile(LoopbackUrl(server.Port(), "/testy/metoda1.txt").c_str(),
                                    dest.string().c_str(), {.transferTimeoutMs = 30000});
#ifdef _WIN32
    const long expected = c.urlmon;
#else
    const long expected = c.curl;
#endif
    if (expected == kAnyFailure) {
      EXPECT_NE(status, urldownload::kOk);
    } else {
      EXPECT_EQ(status, expected);
    }
    const std::string body = c.reply.substr(c.reply.find("\r\n\r\n") == std::string::npos
                                                ? c.reply.size()
                                                : c.reply.find("\r\n\r\n") + 4);
    EXPECT_EQ(ReadAll(dest), status == urldownload::kOk ? body : "earlier");
  }
}

// The next run, whatever its end, clears what a killed run left beside the file.
TEST(LeftoverTemporaries, TheNextDownloadRemovesThem) {
  BypassProxyForLoopback();
  testsupport::TempDir tmp("leftovers_run");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path leftover = tmp.Path() / ".metoda1.txt.Killed.part";
  const fs::path fresh = tmp.Path() / ".metoda1.txt.Active.part";
  std::ofstream(leftover) << "half a download";
  std::ofstream(fresh) << "a run under way";
  fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(24));
  const std::string dest = (tmp.Path() / "metoda1.txt").string();
  // Nothing listens there: the run fails, and the old file is gone all the same.
  EXPECT_NE(urldownload::DownloadToFile("http://127.0.0.1:1/testy/metoda1.txt", dest.c_str()),
            urldownload::kOk);
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(fresh));
}

}  // namespace
