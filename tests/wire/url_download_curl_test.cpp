/*
 * Runs urldownload::DownloadToFile against scripted loopback servers and checks both the status it
 * returns and what it leaves on disk. A typical test puts an earlier file at the destination,
 * starts a server with one script per expected connection, downloads, then compares the status,
 * the destination's bytes and the folder's listing. The listing matters as much as the bytes,
 * because a leftover temporary file would show up only there. A server has to exist before its URL
 * can be built, since the port comes from it, and the tests that inspect recorded requests wait
 * for the server to finish first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "file_contents.h"
#include "loopback.h"
#include "scripted_server.h"
#include "temp_dir.h"
#include "urldownload/url_download.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// Content-Length is computed from the body, so a reply built here is never short; cases that need
// a wrong length write their headers by hand. Each line in extraHeaders must bring its own CRLF,
// because the blank line that ends the headers follows it directly.
std::string Reply(const std::string& statusLine, const std::string& body,
                  const std::string& extraHeaders = "") {
  return "HTTP/1.1 " + statusLine + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
  // before a download starts. Opening truncates, which lets the looping tests reset the same file
  // for each case.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Lists one level only, but includes dot files, so a hidden temporary file would also break a
// comparison with the expected set.
std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

class UrlDownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    BypassProxyForLoopback();
    ASSERT_FALSE(tmp_.Path().empty());
    dest_ = dir_ / "metoda1.txt";
  }

  static std::string UrlOf(const ScriptedServer& server, const std::string& path) {
    return LoopbackUrl(server.Port(), path);
  }
  long Download(const std::string& url, const fs::path& dest) {
    return urldownload::DownloadToFile(url.c_str(), dest.c_str());
  }

  testsupport::TempDir tmp_{"urldownload_test"};
  // Refers into tmp_, so tmp_ must stay declared above it: members are initialised in declaration
  // order.
  const fs::path& dir_ = tmp_.Path();
  fs::path dest_;
};

TEST_F(UrlDownloadTest, SuccessWritesTheBodyExactlyAndReplacesAnEarlierFile) {
  // The explicit length 4 keeps the leading NUL, at which a plain C string would end. The body is
  // thus 100004 bytes and ends in NUL, CR, LF and 0xFF, which would expose text-mode or C-string
  // handling.
  const std::string body = PatternBytes(100000) + std::string("\0\r\n\xff", 4);
  // The empty body checks that a reply of zero bytes still replaces the earlier file instead of
  // leaving it in place.
  for (const std::string& content : {body, std::string()}) {
    SCOPED_TRACE(content.size());
    WriteAll(dest_, "from an earlier run");
    ScriptedServer server({{ReadRequest(), Send(Reply("200 OK", content)), Close()}});
    EXPECT_EQ(Download(UrlOf(server, "/testy/metoda1.txt"), dest_), 0);
    EXPECT_EQ(ReadAll(dest_), content);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"metoda1.txt"});
    ASSERT_TRUE(server.WaitUntilDone());
    ASSERT_EQ(server.Requests().size(), 1u);
    // With position 0, rfind can match only at the start, so this is a prefix test.
    EXPECT_EQ(server.Requests()[0].rfind("GET /testy/metoda1.txt HTTP/1.1\r\n", 0), 0u)
        << server.Requests()[0];
  }
}

TEST_F(UrlDownloadTest, NewFileGetsTheUsualModeLessTheUmask) {
  ScriptedServer server({{ReadRequest(), Send(Reply("200 OK", "x")), Close()}});
  const mode_t old = umask(022);
  const long status = Download(UrlOf(server, "/f"), dest_);
  // The umask belongs to the whole process, so it is restored before the assertion, which would
  // leave the test early on failure.
  umask(old);
  ASSERT_EQ(status, 0);
  struct stat st {};
  ASSERT_EQ(stat(dest_.c_str(), &st), 0);
  // 0666 less the umask 022 gives 0644; a file kept at a temporary file's private 0600 would fail
  // here.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(UrlDownloadTest, FollowsRedirects) {
  // Scripts are used one per connection, in order. The replies say Connection: close, so each hop
  // of the redirect chain takes the next script.
  ScriptedServer server({
      {ReadRequest(), Send(Reply("302 Found", "", "Location: /second\r\n")), Close()},
      {ReadRequest(), Send(Reply("301 Moved Permanently", "", "Location: /third\r\n")), Close()},
      {ReadRequest(), Send(Reply("200 OK", "redirected")), Close()},
  });
  EXPECT_EQ(Download(UrlOf(server, "/first"), dest_), 0);
  EXPECT_EQ(ReadAll(dest_), "redirected");
  ASSERT_TRUE(server.WaitUntilDone());
  ASSERT_EQ(server.Requests().size(), 3u);
  EXPECT_EQ(server.Requests()[2].rfind("GET /third ", 0), 0u);
}

TEST_F(UrlDownloadTest, EndlessRedirectsFailAfterABoundedCount) {
  constexpr std::size_t kRedirectsFollowed = 10;  // url_download_curl.cpp
  // One first request plus ten followed redirects makes eleven connections, each answered with
  // another redirect.
  std::vector<Script> scripts(
      kRedirectsFollowed + 1,
      {ReadRequest(), Send(Reply("302 Found", "", "Location: /again\r\n")), Close()});
  ScriptedServer server(scripts);
  WriteAll(dest_, "earlier");
  EXPECT_EQ(Download(UrlOf(server, "/again"), dest_), urldownload::kRedirectFailed);
  EXPECT_EQ(ReadAll(dest_), "earlier");
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"metoda1.txt"});
}

// Every failure leaves an earlier file byte for byte and no temporary file behind.
TEST_F(UrlDownloadTest, ServerFailuresKeepTheEarlierFileAndLeaveNoDebris) {
  struct Case {
    const char* name;
    Script script;
    long expected;
  };
  const Case cases[] = {
      {"404",
       {ReadRequest(), Send(Reply("404 Not Found", "no such file")), Close()},
       urldownload::kObjectNotFound},
      {"500",
       {ReadRequest(), Send(Reply("500 Internal Server Error", "oops")), Close()},
       urldownload::kDownloadFailure},
      {"403",
       {ReadRequest(), Send(Reply("403 Forbidden", "")), Close()},
       urldownload::kAccessDenied},
      {"cut short",
       {ReadRequest(),
        Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\npartial"),
        Close()},
       urldownload::kDownloadFailure},
      {"reset",
       {ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nab"), Reset()},
       urldownload::kDownloadFailure},
      {"no reply", {ReadRequest(), Close()}, urldownload::kDownloadFailure},
      {"garbage",
       {ReadRequest(), Send("SSH-2.0-OpenSSH\r\n\r\n"), Close()},
       urldownload::kDownloadFailure},
      {"302 without Location",
       {ReadRequest(), Send(Reply("302 Found", "the redirect's page")), Close()},
       urldownload::kRedirectFailed},
      {"300 with a body",
       {ReadRequest(), Send(Reply("300 Multiple Choices", "pick one")), Close()},
       urldownload::kRedirectFailed},
      {"redirect to a local file",
       {ReadRequest(), Send(Reply("302 Found", "", "Location: file:///etc/hostname\r\n")), Close()},
       urldownload::kDownloadFailure},
  };
  // The length 15 is spelled out so that the NUL in the middle and the bytes after it are part of
  // the text compared.
  const std::string earlier = std::string("earlier \0 run\r\n", 15);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(dest_, earlier);
    ScriptedServer server({c.script});
    const long status = Download(UrlOf(server, "/testy/metoda1.txt"), dest_);
    EXPECT_NE(status, 0);
    EXPECT_EQ(status, c.expected);
    EXPECT_EQ(ReadAll(dest_), earlier);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"metoda1.txt"});
  }
}

TEST_F(UrlDownloadTest, DownloadStillRunningAtItsBoundFailsAndKeepsTheEarlierFile) {
  EXPECT_EQ(urldownload::Limits{}.transferTimeoutMs, 120000);
  // A reply trickled a byte every 100 ms: never slow enough for the low-speed rule.
  const std::string body = PatternBytes(100);
  // The reply is 59 header bytes and 100 body bytes, so at 100 ms a byte it needs about 16 s. The
  // 1.5 s bound therefore strikes first, and a client that ignored it would miss the 10 s check
  // below.
  ScriptedServer server({{ReadRequest(), Trickle(Reply("200 OK", body), 100)}});
  WriteAll(dest_, "earlier");
  const auto start = std::chrono::steady_clock::now();
  const std::string url = UrlOf(server, "/testy/metoda1.txt");
  EXPECT_EQ(urldownload::DownloadToFile(url.c_str(), dest_.c_str(), {.transferTimeoutMs = 1500}),
            urldownload::kConnectionTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(ReadAll(dest_), "earlier");
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"metoda1.txt"});
}

// A server that stops sending: the download fails once it has had no progress for the
// bound it was given, long before its whole time is up.
TEST_F(UrlDownloadTest, DownloadWithoutProgressFailsAtItsBound) {
  ScriptedServer server(
      {{ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + PatternBytes(5)),
        HoldOpen(120000)}});
  WriteAll(dest_, "earlier");
  const auto start = std::chrono::steady_clock::now();
  const std::string url = UrlOf(server, "/testy/metoda1.txt");
  // The whole-transfer bound stays at two minutes and the server holds the connection open as
  // long, so only the one-second progress bound can end this in time.
  EXPECT_EQ(urldownload::DownloadToFile(url.c_str(), dest_.c_str(),
                                        {.transferTimeoutMs = 120000, .noProgressMs = 1000}),
            urldownload::kConnectionTimeout);
  // Well before the time-out and the default bound of a minute, with room for a slow
  // machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(ReadAll(dest_), "earlier");
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"metoda1.txt"});
}

TEST_F(UrlDownloadTest, RefusedConnectionFails) {
  // Declared outside the block so that the URL, with the port in it, outlives the server.
  std::string url;
  {
    ScriptedServer server({});
    url = UrlOf(server, "/testy/metoda1.txt");
  }  // nobody listens on that port any more
  EXPECT_EQ(Download(url, dest_), urldownload::kCannotConnect);
  EXPECT_FALSE(fs::exists(dest_));
  EXPECT_TRUE(Entries(dir_).empty());
}

TEST_F(UrlDownloadTest, UnwritableDestinationFails) {
  WriteAll(dir_ / "plain-file", "a file, not a folder");
  fs::create_directory(dir_ / "metoda1.txt");  // the destination is a folder
  struct Case {
    const char* name;
    fs::path dest;
    long expected;
  };
  const Case cases[] = {
      {"missing folder", dir_ / "missing" / "metoda1.txt", urldownload::kPathNotFound},
      {"path under a file", dir_ / "plain-file" / "metoda1.txt", urldownload::kPathNotFound},
      {"destination is a folder", dir_ / "metoda1.txt", urldownload::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A good reply is on offer in each case, so the failure can come only from the destination.
    ScriptedServer server({{ReadRequest(), Send(Reply("200 OK", "body")), Close()}});
    EXPECT_EQ(Download(UrlOf(server, "/f"), c.dest), c.expected);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(Entries(dir_), (std::set<std::string>{"metoda1.txt", "plain-file"}));
    EXPECT_TRUE(fs::is_directory(dir_ / "metoda1.txt"));
    EXPECT_EQ(ReadAll(dir_ / "plain-file"), "a file, not a folder");
  }
}

TEST_F(UrlDownloadTest, MissingOrMalformedArgumentsFailWithoutACrash) {
  const std::string dest = dest_.string();
  EXPECT_EQ(urldownload::DownloadToFile(nullptr, dest.c_str()), urldownload::kInvalidArg);
  EXPECT_EQ(urldownload::DownloadToFile("", dest.c_str()), urldownload::kInvalidArg);
  // The URL is well formed here, so the null or empty destination alone must cause the refusal.
  EXPECT_EQ(urldownload::DownloadToFile("http://127.0.0.1:1/", nullptr), urldownload::kInvalidArg);
  EXPECT_EQ(urldownload::DownloadToFile("http://127.0.0.1:1/", ""), urldownload::kInvalidArg);
  EXPECT_EQ(urldownload::DownloadToFile("not a url", dest.c_str()), urldownload::kInvalidUrl);
  EXPECT_EQ(urldownload::DownloadToFile("gopherx://host/", dest.c_str()), urldownload::kInvalidUrl);
  EXPECT_TRUE(Entries(dir_).empty());
}

}  // namespace
