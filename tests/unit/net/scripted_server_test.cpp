// The scripted loopback server, driven by a plain POSIX client: the fixture that the
// wire tests rest on must record what it claims to record.

#include "scripted_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

using namespace testsupport;

namespace {

int ConnectTo(std::uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads until end of stream or error (bounded by 5 s); returns the bytes and sets err.
std::string ReadAll(int fd, int* err) {
  std::string out;
  *err = 0;
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) {
      *err = ETIMEDOUT;
      return out;
    }
    ssize_t r = recv(fd, buf, sizeof buf, 0);
    if (r > 0) {
      out.append(buf, static_cast<std::size_t>(r));
    } else {
      if (r < 0) *err = errno;
      return out;
    }
  }
}

void SendAll(int fd, const std::string& s) {
  ASSERT_EQ(send(fd, s.data(), s.size(), MSG_NOSIGNAL), static_cast<ssize_t>(s.size()));
}

}  // namespace

TEST(ScriptedServer, RecordsRequestsAndSendsScriptedBytes) {
  ScriptedServer server({
      {ReadRequest(), Send("first"), Close()},
      {ReadRequest(), ReadRequest(), Send("second"), Close()},
  });
  int a = ConnectTo(server.Port());
  ASSERT_GE(a, 0);
  SendAll(a, "GET /a HTTP/1.1\r\nHost: x\r\n\r\n");
  int err;
  EXPECT_EQ(ReadAll(a, &err), "first");
  EXPECT_EQ(err, 0);
  close(a);

  // Two requests in one write are split at their ends.
  int b = ConnectTo(server.Port());
  ASSERT_GE(b, 0);
  SendAll(b, "R1\r\n\r\nR2\r\n\r\n");
  EXPECT_EQ(ReadAll(b, &err), "second");
  close(b);

  ASSERT_TRUE(server.WaitUntilDone());
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{"GET /a HTTP/1.1\r\nHost: x\r\n\r\n",
                                                         "R1\r\n\r\n", "R2\r\n\r\n"}));
  EXPECT_EQ(server.ConnectionsAccepted(), 2u);
  EXPECT_FALSE(server.Connections()[0].clientClosedFirst);
}

TEST(ScriptedServer, ResetGivesTheClientEconnreset) {
  ScriptedServer server({{ReadRequest(), Reset()}});
  int fd = ConnectTo(server.Port());
  ASSERT_GE(fd, 0);
  SendAll(fd, "x\r\n\r\n");
  int err;
  EXPECT_EQ(ReadAll(fd, &err), "");
  EXPECT_EQ(err, ECONNRESET);
  close(fd);
}

TEST(ScriptedServer, OrdersTheClientsCloseBeforeTheNextConnection) {
  ScriptedServer server({
      {ReadRequest(), Send("a"), WaitForClientClose()},
      {ReadRequest(), Send("b"), WaitForClientClose()},
  });
  // Case 1: the client closes the first connection, then opens the second.
  int a = ConnectTo(server.Port());
  SendAll(a, "1\r\n\r\n");
  char c;
  ASSERT_EQ(recv(a, &c, 1, 0), 1);
  close(a);
  int b = ConnectTo(server.Port());
  SendAll(b, "2\r\n\r\n");
  ASSERT_EQ(recv(b, &c, 1, 0), 1);
  close(b);
  ASSERT_TRUE(server.WaitUntilDone());
  auto conns = server.Connections();
  ASSERT_EQ(conns.size(), 2u);
  EXPECT_TRUE(conns[0].clientClosedFirst);
  EXPECT_NE(conns[0].clientClosedAt, 0u);
  EXPECT_LT(conns[0].clientClosedAt, conns[1].arrivedAt);
  EXPECT_TRUE(conns[1].clientClosedFirst);
}

TEST(ScriptedServer, NoticesASecondConnectionArrivingWhileTheFirstIsOpen) {
  ScriptedServer server({
      {ReadRequest(), Send("a"), WaitForNextConnection(), Send("b"), WaitForClientClose()},
      {Close()},
  });
  int a = ConnectTo(server.Port());
  SendAll(a, "1\r\n\r\n");
  char c;
  ASSERT_EQ(recv(a, &c, 1, 0), 1);
  int b = ConnectTo(server.Port());  // the first is still open
  ASSERT_GE(b, 0);
  ASSERT_EQ(recv(a, &c, 1, 0), 1);  // "b": the server has seen the second arrive
  EXPECT_EQ(c, 'b');
  close(a);
  ASSERT_TRUE(server.WaitUntilDone());
  auto conns = server.Connections();
  ASSERT_EQ(conns.size(), 2u);
  EXPECT_GT(conns[0].clientClosedAt, conns[1].arrivedAt);
  close(b);
}

TEST(ScriptedServer, ExtraConnectionsAreClosedAndDestructorDoesNotWaitForHoldOpen) {
  auto start = std::chrono::steady_clock::now();
  int d = -1;
  {
    ScriptedServer server({{HoldOpen(60000)}});
    int a = ConnectTo(server.Port());
    int b = ConnectTo(server.Port());
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    close(a);  // ends the hold; the extra connection b is then closed by the server
    int err;
    EXPECT_EQ(ReadAll(b, &err), "");
    EXPECT_EQ(err, 0);
    close(b);
    EXPECT_EQ(server.ConnectionsAccepted(), 2u);
    EXPECT_FALSE(server.Connections()[1].scripted);

    ScriptedServer idle({{HoldOpen(60000)}});
    d = ConnectTo(idle.Port());
    ASSERT_GE(d, 0);
  }  // d is still open: the held connection must not keep the destructor waiting
  close(d);
  // Generous bound: only a hang (60 s) would exceed it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(ScriptedServer, ReadRequestTimesOutAndKeepsThePartialBytes) {
  ScriptedServer server({{ReadRequest(50), Close()}});
  int fd = ConnectTo(server.Port());
  SendAll(fd, "GET / HTTP/1.1\r\n");
  int err;
  ReadAll(fd, &err);
  close(fd);
  ASSERT_TRUE(server.WaitUntilDone());
  auto conns = server.Connections();
  EXPECT_TRUE(conns[0].readRequestTimedOut);
  EXPECT_EQ(conns[0].requests, std::vector<std::string>{"GET / HTTP/1.1\r\n"});
}

TEST(ScriptedServer, Helpers) {
  EXPECT_EQ(PatternBytes(12), "0123456789ab");
  std::string line = LineOfLength(16384);
  EXPECT_EQ(line.size(), 16385u);
  EXPECT_EQ(line.find('\n'), 16384u);
  EXPECT_EQ(line[16383], '\r');
}
