#include "connectivity/method1.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

class Method1Test : public testing::Test {
 protected:
  void SetUp() override {
    BypassProxyForLoopback();
    ASSERT_FALSE(tmp_.Path().empty());
    program_ = (dir_ / "Project1").string();
  }

  static std::string UrlOf(const ScriptedServer& server) {
    return "http://127.0.0.1:" + std::to_string(server.Port()) + "/testy/metoda1.txt";
  }

  testsupport::TempDir tmp_{"method1_test"};
  const fs::path& dir_ = tmp_.Path();
  std::string program_;
};

TEST_F(Method1Test, DownloadsBesideTheProgramAndSaysItWorksEachTime) {
  ScriptedServer server({
      {ReadRequest(), Send(OkReply("first")), Close()},
      {ReadRequest(), Send(OkReply("")), Close()},
  });
  EXPECT_EQ(RunMethod1(program_, UrlOf(server)), "Dziala");
  EXPECT_EQ(ReadAll(dir_ / "metoda1.txt"), "first");
  // A second run downloads to the same path; the content is never judged.
  EXPECT_EQ(RunMethod1(program_, UrlOf(server)), "Dziala");
  EXPECT_EQ(ReadAll(dir_ / "metoda1.txt"), "");
  ASSERT_TRUE(server.WaitUntilDone());
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[0].rfind("GET /testy/metoda1.txt HTTP/1.1\r\n", 0), 0u);
}

TEST_F(Method1Test, SaysItDoesNotWorkAndKeepsTheEarlierFile) {
  std::ofstream(dir_ / "metoda1.txt") << "earlier";
  std::string downUrl;
  {
    ScriptedServer server({});
    downUrl = UrlOf(server);
  }
  EXPECT_EQ(RunMethod1(program_, downUrl), "Nie dziala");

  ScriptedServer notFound({{ReadRequest(),
                            Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                 "Connection: close\r\n\r\n"),
                            Close()}});
  EXPECT_EQ(RunMethod1(program_, UrlOf(notFound)), "Nie dziala");

  // A redirect that cannot be followed brings no file.
  ScriptedServer unfollowed({{ReadRequest(),
                              Send("HTTP/1.1 302 Found\r\nContent-Length: 8\r\n"
                                   "Connection: close\r\n\r\nmoved to"),
                              Close()}});
  EXPECT_EQ(RunMethod1(program_, UrlOf(unfollowed)), "Nie dziala");

  // Closed without a reply: wine's download service reports success with an empty file.
  ScriptedServer noReply({{ReadRequest(), Close()}});
  EXPECT_EQ(RunMethod1(program_, UrlOf(noReply)), "Nie dziala");

  EXPECT_EQ(ReadAll(dir_ / "metoda1.txt"), "earlier");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(Method1Test, SaysItDoesNotWorkWhenTheProgramFolderCannotBeWritten) {
  ScriptedServer server({{ReadRequest(), Send(OkReply("body")), Close()}});
  EXPECT_EQ(RunMethod1((dir_ / "missing" / "Project1").string(), UrlOf(server)), "Nie dziala");
}

TEST_F(Method1Test, ProgramPathWithoutFolderDownloadsIntoTheCurrentFolder) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  ScriptedServer server({{ReadRequest(), Send(OkReply("here")), Close()}});
  const std::string verdict = RunMethod1("Project1", UrlOf(server));
  fs::current_path(previous);
  EXPECT_EQ(verdict, "Dziala");
  EXPECT_EQ(ReadAll(dir_ / "metoda1.txt"), "here");
}

}  // namespace
