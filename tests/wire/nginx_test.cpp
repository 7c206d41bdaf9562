// The HTTP client against a real web server: nginx from the distribution, started on
// a free loopback port with a private configuration and stopped after each test.
// Skipped where /usr/sbin/nginx is not installed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "file_contents.h"
#include "wire_util.h"

namespace {

namespace fs = std::filesystem;
// Each test gets its own nginx: SetUp writes a document root and a configuration into a fresh
// temporary folder, forks the server and polls its port until it accepts. The test bodies then
// send requests through the client and check the body, the error fields or the access log.
// TearDown ends the process before it deletes the folder. The folder, port and process id kept in
// the fixture tie these steps together.
constexpr char kNginx[] = "/usr/sbin/nginx";
constexpr char kBody[] = "Metoda 2 dziala przez nginx\n";

// The port stays 0 from the zeroed address, so bind lets the kernel pick an unused one and
// getsockname reads it back. Closing the socket frees the port for nginx to listen on.
std::uint16_t FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

bool Accepts(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// Creates missing parent folders, so callers can name nested paths at once. The temporary stream
// closes at the end of the statement, which puts the text on disk before nginx is started.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class NginxTest : public testing::Test {
 protected:
  void SetUp() override {
    // Skips before anything is created: prefix_ is still empty and pid_ still -1, so TearDown,
    // which runs even after a skip, has nothing to do.
    if (access(kNginx, X_OK) != 0) GTEST_SKIP() << kNginx << " is not installed";
    // A writable array, because mkdtemp replaces the X's in place.
    char dir[] = "/tmp/p1-nginx-test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    prefix_ = dir;
    chmod(dir, 0755);
    port_ = FreeLoopbackPort();
    WriteFile(prefix_ / "root/testy/metoda2.txt", kBody);
    // Processed by SSI, so its length is unknown up front and nginx sends it chunked.
    WriteFile(prefix_ / "root/chunked/c.txt",
              "abc<!--# echo var=\"chunk_part\" default=\"defghijklmnopq\" -->xyz\n");
    std::ostringstream conf;
    // With no daemon and no master process, the forked child itself is the server, so its pid is
    // the one to wait for and to signal. The temp paths stay inside the test's folder rather than
    // at nginx's built-in locations.
    conf << "daemon off;\nmaster_process off;\npid " << (prefix_ / "nginx.pid").string() << ";\n"
         << "error_log " << (prefix_ / "error.log").string() << ";\n"
         << "events { worker_connections 16; }\n"
         << "http {\n"
         << "  log_format conn '$connection $connection_requests $status';\n"
         << "  access_log " << (prefix_ / "access.log").string() << " conn;\n"
         << "  client_body_temp_path " << (prefix_ / "tmp").string() << ";\n"
         << "  proxy_temp_path " << (prefix_ / "tmp").string() << ";\n"
         << "  fastcgi_temp_path " << (prefix_ / "tmp").string() << ";\n"
         << "  uwsgi_temp_path " << (prefix_ / "tmp").string() << ";\n"
         << "  scgi_temp_path " << (prefix_ / "tmp").string() << ";\n"
         << "  default_type text/plain;\n  keepalive_timeout 30s;\n"
         << "  server {\n    listen 127.0.0.1:" << port_ << ";\n"
         << "    root " << (prefix_ / "root").string() << ";\n"
         << "    location /chunked/ { ssi on; ssi_types text/plain; }\n"
         << "  }\n}\n";
    WriteFile(prefix_ / "nginx.conf", conf.str());
    fs::permissions(prefix_, fs::perms::all, fs::perm_options::remove);
    fs::permissions(prefix_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);

    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      const std::string p = prefix_.string(), c = (prefix_ / "nginx.conf").string(),
                        e = (prefix_ / "error.log").string();
      execl(kNginx, kNginx, "-p", p.c_str(), "-c", c.c_str(), "-e", e.c_str(),
            static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit skips the exit handlers and stream buffers copied
      // from the test program, and the parent's waitpid loop reports the early end.
      _exit(127);
    }
    // Up to 100 tries 50 ms apart, so about 5 s for nginx to begin listening.
    for (int i = 0; i < 100 && !Accepts(port_); ++i) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // The child is already collected, so TearDown must not signal or wait for this pid.
        pid_ = -1;
        FAIL() << "nginx did not start: " << testsupport::ReadAll(prefix_ / "error.log");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(Accepts(port_)) << "nginx does not listen: "
                                << testsupport::ReadAll(prefix_ / "error.log");
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status;
      bool ended = false;
      for (int i = 0; i < 100 && !ended; ++i) {
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      // After about 5 s without an end, SIGKILL cannot be ignored, so the blocking wait collects
      // the child.
      if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
      pid_ = -1;
    }
    if (!prefix_.empty()) {
      // The error code overload keeps a failed removal from throwing out of TearDown.
      std::error_code ignored;
      fs::remove_all(prefix_, ignored);
    }
  }

  std::string Url(const std::string& path) { return LoopbackUrl(port_, path); }
  // The access log once it holds at least `lines` lines; nginx writes a request's
  // line only after its reply has gone out, so the last one may still be on its way.
  std::string AccessLog(std::size_t lines) {
    std::string log;
    for (int i = 0; i < 500; ++i) {
      log = testsupport::ReadAll(prefix_ / "access.log");
      // Counting newlines leaves out a line still being written. After about 5 s the log is
      // returned as it stands, even if shorter than asked.
      if (static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')) >= lines) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return log;
  }

  fs::path prefix_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

TEST_F(NginxTest, ServesTheTestFile) {
  Method2Client method2;
  EXPECT_EQ(wire::WholeBody(method2.Client(), Url("/testy/metoda2.txt")), kBody);
  // A limit of 14 bytes cuts the body to "Metoda 2 dzial".
  const auto out = wire::Run(method2, Url("/testy/metoda2.txt"), 14);
  EXPECT_TRUE(out.ok) << out.message;
  EXPECT_EQ(out.body, std::string(kBody).substr(0, 14));
}

TEST_F(NginxTest, MissingFileIsTheStatusLine) {
  Method2Client method2;
  const auto out = wire::Run(method2, Url("/testy/nothing.txt"));
  EXPECT_EQ(out.errorClass, "EIdHTTPProtocolException");
  EXPECT_EQ(out.message, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(out.errorCode, 404);
  EXPECT_NE(out.errorBody.find("404"), std::string::npos);
}

TEST_F(NginxTest, ChunkedReplyIsJoined) {
  Method2Client method2;
  // The variable chunk_part is not set, so SSI puts in the default: "abc" + "defghijklmnopq" +
  // "xyz\n".
  EXPECT_EQ(wire::WholeBody(method2.Client(), Url("/chunked/c.txt")), "abcdefghijklmnopqxyz\n");
}

TEST_F(NginxTest, KeptAliveConnectionIsNotReusedByTheNextRun) {
  Method2Client method2;
  ASSERT_TRUE(wire::Run(method2, Url("/testy/metoda2.txt")).ok);
  EXPECT_TRUE(method2.Client().Connected());  // nginx kept it alive
  ASSERT_TRUE(wire::Run(method2, Url("/testy/metoda2.txt")).ok);
  method2.Client().Disconnect();
  // Each request was the first on its own connection.
  std::istringstream log(AccessLog(2));
  std::string first, second, requests1, requests2, status;
  // Each line holds connection, request count and status. Separate connections give, say, "7 1
  // 200" and "8 1 200", while a reused one would give "7 1 200" and "7 2 200". The startup probes
  // take connection numbers too, so only their difference is checked.
  log >> first >> requests1 >> status >> second >> requests2 >> status;
  EXPECT_NE(first, second);
  EXPECT_EQ(requests1, "1");
  EXPECT_EQ(requests2, "1");
}

}  // namespace
