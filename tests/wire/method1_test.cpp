/*
 * Runs Metoda 1 against a scripted loopback server and checks its two visible results: the verdict
 * string and the file metoda1.txt beside the program. Each test derives the destination from a
 * program path inside a fresh temporary folder, passes it to RunMethod1 with the server's URL,
 * then reads the folder back. The program itself is never created, since its path alone decides
 * where the download goes.
 */
#include "connectivity/method1.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "file_contents.h"
#include "loopback.h"
#include "scripted_server.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

const char kMethod1Path[] = "/testy/metoda1.txt";

class Method1Test : public testing::Test {
 protected:
  void SetUp() override {
    BypassProxyForLoopback();
    ASSERT_FALSE(tmp_.Path().empty());
    program_ = (dir_ / "Project1").string();
  }

  static std::string UrlOf(const ScriptedServer& server) {
    return LoopbackUrl(server.Port(), kMethod1Path);
  }

  // Must stay declared before dir_, which is a reference obtained from it: members are initialised
  // in declaration order.
  testsupport::TempDir tmp_{"method1_test"};
  const fs::path& dir_ = tmp_.Path();
  std::string program_;
};

TEST_F(Method1Test, DownloadsBesideTheProgramAndSaysItWorksEachTime) {
  ScriptedServer server({
      {ReadRequest(), Send(OkReply("first")), Close()},
      {ReadRequest(), Send(OkReply("")), Close()},
  });
  EXPECT_EQ(RunMethod1(Method1Destination(program_), UrlOf(server)), "Dziala");
  EXPECT_EQ(ReadAll(dir_ / "metoda1.txt"), "first");
  // A second run downloads to the same path; the content is never judged.
  EXPECT_EQ(RunMethod1(Method1Destination(program_), UrlOf(server)), "Dziala");
  // The empty body replaced "first", so an empty download counts as a success and overwrites the
  // earlier file.
  EXPECT_EQ(ReadAll(dir_ / "metoda1.txt"), "");
  ASSERT_TRUE(server.WaitUntilDone());
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[0].rfind("GET /testy/metoda1.txt HTTP/1.1\r\n", 0), 0u);
}

// Every failure says "Nie dziala" and leaves the earlier file as it was, and nothing
// beside it.
TEST_F(Method1Test, SaysItDoesNotWorkAndKeepsTheEarlierFile) {
  struct Case {
    const char* name;
    std::vector<Script> scripts;  // none: nothing listens on the port
  };
  const Case cases[] = {
      {"nothing listening", {}},
      {"404",
       {{ReadRequest(),
         Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"),
         Close()}}},
      // A redirect that cannot be followed brings no file.
      {"302 without Location",
       {{ReadRequest(),
         Send("HTTP/1.1 302 Found\r\nContent-Length: 8\r\nConnection: close\r\n\r\nmoved to"),
         Close()}}},
      // Wine's download service reports success with an empty file here.
      {"closed without a reply", {{ReadRequest(), Close()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // download starts.
    std::ofstream(dir_ / "metoda1.txt") << "earlier";
    // Held in an optional so that the first case can destroy it early. The URL is taken before
    // that, while the port can still be asked for.
    std::optional<ScriptedServer> server(std::in_place, c.scripts);
    const std::string url = UrlOf(*server);
    if (c.scripts.empty()) server.reset();  // the port is closed again
    EXPECT_EQ(RunMethod1(Method1Destination(program_), url), "Nie dziala");
    EXPECT_EQ(ReadAll(dir_ / "metoda1.txt"), "earlier");
    // One entry means that metoda1.txt is alone: a failed download left no partial or temporary
    // file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  }
}

TEST_F(Method1Test, SaysItDoesNotWorkWhenTheProgramFolderCannotBeWritten) {
  ScriptedServer server({{ReadRequest(), Send(OkReply("body")), Close()}});
  EXPECT_EQ(RunMethod1(Method1Destination(dir_ / "missing" / "Project1"), UrlOf(server)),
            "Nie dziala");
}

TEST_F(Method1Test, ProgramPathWithoutFolderDownloadsIntoTheCurrentFolder) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  ScriptedServer server({{ReadRequest(), Send(OkReply("here")), Close()}});
  const std::string verdict = RunMethod1(Method1Destination("Project1"), UrlOf(server));
  // The current folder belongs to the whole process, so it is put back before the checks and
  // before other tests run.
  fs::current_path(previous);
  EXPECT_EQ(verdict, "Dziala");
  EXPECT_EQ(ReadAll(dir_ / "metoda1.txt"), "here");
}

}  // namespace
