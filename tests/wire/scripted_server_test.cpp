// The scripted loopback server, driven by a plain socket client: the fixture that the
// wire tests rest on must record what it claims to record.

#include "scripted_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "socket_shim.h"
#include "wine.h"

using namespace testsupport;

namespace {

constexpr int kTimedOut = -2;

SocketFd ConnectTo(std::uint16_t port) {
  StartSockets();
  const SocketFd fd = OpenTcpSocket();
  const sockaddr_in addr = LoopbackAddress(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    CloseSocket(fd);
    return kNoSocketFd;
  }
  return fd;
}

// Reads until end of stream or error (bounded by 5 s); returns the bytes and sets err
// (0, the socket error, or kTimedOut).
std::string ReadAll(SocketFd fd, int* err) {
  std::string out;
  *err = 0;
  char buf[4096];
  for (;;) {
    PollFd p{fd, POLLIN, 0};
    if (PollSockets(&p, 1, 5000) <= 0) {
      *err = kTimedOut;
      return out;
    }
    const long r = ReceiveSome(fd, buf, sizeof buf);
    if (r > 0) {
      out.append(buf, static_cast<std::size_t>(r));
    } else {
      if (r < 0) *err = LastSocketError();
      return out;
    }
  }
}

void SendAll(SocketFd fd, const std::string& s) {
  ASSERT_EQ(SendSome(fd, s.data(), s.size()), static_cast<long>(s.size()));
}

char ReceiveOne(SocketFd fd) {
  char c = 0;
  EXPECT_EQ(ReceiveSome(fd, &c, 1), 1);
  return c;
}

}  // namespace

TEST(ScriptedServer, RecordsRequestsAndSendsScriptedBytes) {
  ScriptedServer server({
      {ReadRequest(), Send("first"), Close()},
      {ReadRequest(), ReadRequest(), Send("second"), Close()},
  });
  SocketFd a = ConnectTo(server.Port());
  ASSERT_NE(a, kNoSocketFd);
  SendAll(a, "GET /a HTTP/1.1\r\nHost: x\r\n\r\n");
  int err;
  EXPECT_EQ(ReadAll(a, &err), "first");
  EXPECT_EQ(err, 0);
  CloseSocket(a);

  // Two requests in one write are split at their ends.
  SocketFd b = ConnectTo(server.Port());
  ASSERT_NE(b, kNoSocketFd);
  SendAll(b, "R1\r\n\r\nR2\r\n\r\n");
  EXPECT_EQ(ReadAll(b, &err), "second");
  CloseSocket(b);

  ASSERT_TRUE(server.WaitUntilDone());
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{"GET /a HTTP/1.1\r\nHost: x\r\n\r\n",
                                                         "R1\r\n\r\n", "R2\r\n\r\n"}));
  EXPECT_EQ(server.ConnectionsAccepted(), 2u);
  EXPECT_FALSE(server.Connections()[0].clientClosedFirst);
}

TEST(ScriptedServer, ResetGivesTheClientEconnreset) {
  ScriptedServer server({{ReadRequest(), Reset()}});
  SocketFd fd = ConnectTo(server.Port());
  ASSERT_NE(fd, kNoSocketFd);
  SendAll(fd, "x\r\n\r\n");
  int err;
  EXPECT_EQ(ReadAll(fd, &err), "");
  // Wine reports a reset that its wait noticed before the receive as an orderly close
  // (err 0); Windows and Linux report the reset.
  if (!(UnderWine() && err == 0)) {
    EXPECT_EQ(err, kErrReset);
  }
  CloseSocket(fd);
}

TEST(ScriptedServer, OrdersTheClientsCloseBeforeTheNextConnection) {
  ScriptedServer server({
      {ReadRequest(), Send("a"), WaitForClientClose()},
      {ReadRequest(), Send("b"), WaitForClientClose()},
  });
  // Case 1: the client closes the first connection, then opens the second.
  SocketFd a = ConnectTo(server.Port());
  SendAll(a, "1\r\n\r\n");
  ReceiveOne(a);
  CloseSocket(a);
  SocketFd b = ConnectTo(server.Port());
  SendAll(b, "2\r\n\r\n");
  ReceiveOne(b);
  CloseSocket(b);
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
  SocketFd a = ConnectTo(server.Port());
  SendAll(a, "1\r\n\r\n");
  ReceiveOne(a);
  SocketFd b = ConnectTo(server.Port());  // the first is still open
  ASSERT_NE(b, kNoSocketFd);
  EXPECT_EQ(ReceiveOne(a), 'b');  // the server has seen the second arrive
  CloseSocket(a);
  ASSERT_TRUE(server.WaitUntilDone());
  auto conns = server.Connections();
  ASSERT_EQ(conns.size(), 2u);
  EXPECT_GT(conns[0].clientClosedAt, conns[1].arrivedAt);
  CloseSocket(b);
}

TEST(ScriptedServer, ExtraConnectionsAreClosedAndDestructorDoesNotWaitForHoldOpen) {
  auto start = std::chrono::steady_clock::now();
  SocketFd d = kNoSocketFd;
  {
    ScriptedServer server({{HoldOpen(60000)}});
    SocketFd a = ConnectTo(server.Port());
    SocketFd b = ConnectTo(server.Port());
    ASSERT_NE(a, kNoSocketFd);
    ASSERT_NE(b, kNoSocketFd);
    CloseSocket(a);  // ends the hold; the extra connection b is then closed by the server
    int err;
    EXPECT_EQ(ReadAll(b, &err), "");
    EXPECT_EQ(err, 0);
    CloseSocket(b);
    EXPECT_EQ(server.ConnectionsAccepted(), 2u);
    EXPECT_FALSE(server.Connections()[1].scripted);

    ScriptedServer idle({{HoldOpen(60000)}});
    d = ConnectTo(idle.Port());
    ASSERT_NE(d, kNoSocketFd);
  }  // d is still open: the held connection must not keep the destructor waiting
  CloseSocket(d);
  // Generous bound: only a hang (60 s) would exceed it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(ScriptedServer, ReadRequestTimesOutAndKeepsThePartialBytes) {
  ScriptedServer server({{ReadRequest(50), Close()}});
  SocketFd fd = ConnectTo(server.Port());
  SendAll(fd, "GET / HTTP/1.1\r\n");
  int err;
  ReadAll(fd, &err);
  CloseSocket(fd);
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

// The benchmark's steps: a repeated piece arrives whole and counted; a flood of pieces
// made as it goes ends at the next connection even while nobody reads it.
TEST(ScriptedServer, RepeatAndAFloodThatEndsAtTheNextConnection) {
  ScriptedServer server({
      {Repeat("abc", 1000), Close()},
      {UntilNextConnection(
          Flood([](std::uint64_t i) { return std::to_string(i) + ";" + PatternBytes(4096); }))},
      {Close()},
  });
  SocketFd a = ConnectTo(server.Port());
  int err;
  const std::string repeated = ReadAll(a, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(repeated.size(), 3000u);
  EXPECT_EQ(repeated.find_first_not_of("abc"), std::string::npos);
  CloseSocket(a);

  SocketFd b = ConnectTo(server.Port());
  std::string start;
  while (start.size() < 4) start += ReceiveOne(b);
  EXPECT_EQ(start, "0;01");
  SocketFd c = ConnectTo(server.Port());  // b is left unread, its buffers full soon
  ASSERT_TRUE(server.WaitUntilDone(10000));
  const auto conns = server.Connections();
  ASSERT_EQ(conns.size(), 3u);
  EXPECT_EQ(conns[0].bytesSent, 3000u);
  EXPECT_FALSE(conns[1].sendFailed);
  EXPECT_GT(conns[1].bytesSent, 4u);
  CloseSocket(b);
  CloseSocket(c);
}
