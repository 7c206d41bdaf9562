// The TCP client against real sockets: scripted loopback servers, a refused port and
// an unresolvable name.

#include "net/tcp_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "net/errors.h"
#include "net/socket_errors.h"
#include "net/tcp_socket.h"
#include "scripted_server.h"
#include "socket_shim.h"
#include "stuck_listener.h"
#include "wine.h"

using namespace testsupport;

namespace {

constexpr std::size_t kMaxLine = 16384;

// Runs f and returns the socket-error code it raised, or -1 when it raised none.
template <class F>
int SocketErrorOf(F&& f) {
  try {
    f();
  } catch (const EIdSocketError& e) {
    EXPECT_EQ(e.Message(), SocketErrorMessage(e.LastError()));
    return e.LastError();
  }
  return -1;
}

// A loopback port with nothing listening: bound once, then released.
std::uint16_t UnusedPort() {
  StartSockets();
  const SocketFd fd = OpenTcpSocket();
  sockaddr_in addr = LoopbackAddress(0);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  CloseSocket(fd);
  return ntohs(addr.sin_port);
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Appends up to count bytes read with ReadView to out; returns how many arrived before
// the peer's close.
std::size_t ReadUpTo(TcpClient& client, std::string& out, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const std::string_view piece = client.ReadView(count - got);
    if (piece.empty()) break;
    out.append(piece);
    got += piece.size();
  }
  return got;
}

}  // namespace

TEST(TcpClientConnect, RefusedPortGives10061) {
  TcpClient client;
  try {
    client.Connect("127.0.0.1", UnusedPort());
    FAIL() << "connected to a closed port";
  } catch (const EIdSocketError& e) {
    EXPECT_EQ(e.LastError(), 10061);
    EXPECT_EQ(e.Message(), "Socket Error # 10061\r\nConnection refused.");
  }
  EXPECT_FALSE(client.Connected());
}

TEST(TcpClientConnect, UnresolvableNameGivesHostNotFound) {
  TcpClient client;
  try {
    client.Connect("p1-no-such-host.invalid", 80);
    FAIL() << "resolved a name under .invalid";
  } catch (const EIdSocketError& e) {
    // A working resolver says the name does not exist; a sandbox without any resolver
    // may only report a temporary failure. Either way the message has the code's form.
    if (e.LastError() == 11001) {
      EXPECT_EQ(e.Message(), "Socket Error # 11001\r\nHost not found.");
    } else {
      EXPECT_TRUE(e.LastError() == 11002 || e.LastError() == 11003) << e.LastError();
      EXPECT_EQ(e.Message(), SocketErrorMessage(e.LastError()));
    }
  }
  EXPECT_FALSE(client.Connected());
}

TEST(TcpClientConnect, UnansweredConnectGivesUpAfterTheConnectTimeoutWith10060) {
  if (!StuckListener::Supported()) GTEST_SKIP() << StuckListener::UnsupportedReason();
  StuckListener stuck;
  TcpClient client;
  client.SetConnectTimeout(500);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SocketErrorOf([&] { client.Connect("127.0.0.1", stuck.Port()); }), 10060);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(450));
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  EXPECT_FALSE(client.Connected());
}

TEST(TcpClientDeadline, EndsAConnectAReadAndAWriteWithReadTimeout) {
  using Clock = std::chrono::steady_clock;
  // A connect that the deadline cuts short, before its own time-out.
  if (StuckListener::Supported()) {
    StuckListener stuck;
    TcpClient client;
    client.SetDeadline(Clock::now() + std::chrono::milliseconds(300));
    EXPECT_THROW(client.Connect("127.0.0.1", stuck.Port()), EIdReadTimeout);
  }
  // A peer that never stops sending: each wait is short, the deadline still ends it.
  ScriptedServer server({{Flood(PatternBytes(1000))}, {HoldOpen(20000)}});
  TcpClient client;
  client.Connect("127.0.0.1", server.Port());
  const auto start = Clock::now();
  client.SetDeadline(start + std::chrono::milliseconds(300));
  EXPECT_THROW(
      for (;;) { client.ReadView(4096); }, EIdReadTimeout);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  // Once the deadline has passed, connects and writes end the same way.
  EXPECT_THROW(client.Write("x"), EIdReadTimeout);
  EXPECT_THROW(client.Connect("127.0.0.1", server.Port()), EIdReadTimeout);
  // Cleared, the connection works as before.
  client.SetDeadline(std::nullopt);
  client.Connect("127.0.0.1", server.Port());
  EXPECT_NO_THROW(client.Write("x"));
}

TEST(TcpClientConnect, ReconnectClosesTheOldConnectionAndEmptiesTheBuffer) {
  ScriptedServer server({
      {Send("stale line\r\n"), WaitForClientClose()},
      {Send("fresh\r\n"), Close()},
  });
  TcpClient client;
  client.Connect("localhost", server.Port());
  std::string out;
  ASSERT_EQ(ReadUpTo(client, out, 2), 2u);  // the rest of the line may sit in the buffer
  client.Connect("127.0.0.1", server.Port());
  std::string line;
  ASSERT_TRUE(client.ReadLn(line, kMaxLine));
  EXPECT_EQ(line, "fresh");
  ASSERT_TRUE(server.WaitUntilDone());
  auto conns = server.Connections();
  ASSERT_EQ(conns.size(), 2u);
  EXPECT_TRUE(conns[0].clientClosedFirst);
  EXPECT_LT(conns[0].clientClosedAt, conns[1].arrivedAt);
}

TEST(TcpClientRead, LinesEndAtLfWithACrBeforeItDropped) {
  ScriptedServer server({{ReadRequest(), Send("one\r\ntwo\n\r\nbare\rcr\n\nlast"), Close()}});
  TcpClient client;
  client.Connect("127.0.0.1", server.Port());
  client.Write("GET / HTTP/1.1\r\n\r\n");
  std::string line;
  const char* expected[] = {"one", "two", "", "bare\rcr", ""};
  for (const char* e : expected) {
    ASSERT_TRUE(client.ReadLn(line, kMaxLine));
    EXPECT_EQ(line, e);
  }
  // The close mid-line: false with the bytes that did arrive.
  EXPECT_FALSE(client.ReadLn(line, kMaxLine));
  EXPECT_EQ(line, "last");
  EXPECT_TRUE(client.ClosedGracefully());
  EXPECT_TRUE(client.Connected());
  EXPECT_FALSE(client.ReadLn(line, kMaxLine));
  EXPECT_EQ(line, "");
  EXPECT_EQ(server.Requests(), std::vector<std::string>{"GET / HTTP/1.1\r\n\r\n"});
}

TEST(TcpClientRead, LineLengthLimit) {
  struct Case {
    const char* name;
    std::string line;  // as sent, LF included
    bool accepted;
  };
  const Case cases[] = {
      {"16384 bytes with the CR", LineOfLength(kMaxLine), true},
      {"16385 bytes with the CR", LineOfLength(kMaxLine + 1), false},
      {"16384 bytes without a CR", PatternBytes(kMaxLine) + "\n", true},
      {"16385 bytes without a CR", PatternBytes(kMaxLine + 1) + "\n", false},
      {"a short line", "abc\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sent in pieces so that the line spans several receives.
    const std::size_t cut = std::min<std::size_t>(1000, c.line.size());
    ScriptedServer server({{Send(c.line.substr(0, cut)), Pause(20), Send(c.line.substr(cut)),
                            Send("next\r\n"), Close()}});
    TcpClient client;
    client.Connect("127.0.0.1", server.Port());
    std::string line;
    if (c.accepted) {
      ASSERT_TRUE(client.ReadLn(line, kMaxLine));
      std::string expected = c.line.substr(0, c.line.size() - 1);
      if (!expected.empty() && expected.back() == '\r') expected.pop_back();
      EXPECT_EQ(line, expected);
      ASSERT_TRUE(client.ReadLn(line, kMaxLine));
      EXPECT_EQ(line, "next");
    } else {
      EXPECT_THROW(client.ReadLn(line, kMaxLine), EIdReadLnMaxLineLengthExceeded);
    }
  }
}

TEST(TcpClientRead, TooLongLineFailsWithoutWaitingForMore) {
  // 16385 bytes without a LF, then silence: they alone decide. A client that waited
  // for more would run into its read timeout instead.
  ScriptedServer server({{Send(PatternBytes(kMaxLine + 1)), HoldOpen(20000)}});
  TcpClient client;
  client.SetReadTimeout(10000);
  client.Connect("127.0.0.1", server.Port());
  std::string line;
  EXPECT_THROW(client.ReadLn(line, kMaxLine), EIdReadLnMaxLineLengthExceeded);
}

TEST(TcpClientRead, SilenceOutlastingTheReadTimeout) {
  // 16384 bytes without a LF do not decide yet: the client waits, and times out.
  ScriptedServer server({{Send(PatternBytes(kMaxLine)), HoldOpen(20000)}});
  TcpClient client;
  client.SetReadTimeout(100);
  client.Connect("127.0.0.1", server.Port());
  std::string line;
  try {
    client.ReadLn(line, kMaxLine);
    FAIL() << "no time-out";
  } catch (const EIdReadTimeout& e) {
    EXPECT_EQ(e.Message(), "Read Timeout");
  }
  // The buffered bytes are still there; the wait for more times out again.
  std::string out;
  EXPECT_THROW(ReadUpTo(client, out, kMaxLine + 1), EIdReadTimeout);
  EXPECT_EQ(out, PatternBytes(kMaxLine));
  EXPECT_TRUE(client.Connected());
  EXPECT_FALSE(client.ClosedGracefully());
}

TEST(TcpClientRead, ResetByThePeerGives10054) {
  ScriptedServer server({{ReadRequest(), Send("HTTP/1.1 200"), Pause(20), Reset()}});
  TcpClient client;
  client.Connect("127.0.0.1", server.Port());
  client.Write("GET / HTTP/1.1\r\n\r\n");
  std::string line;
  bool closed = true;
  const int code = SocketErrorOf([&] { closed = !client.ReadLn(line, kMaxLine); });
  if (UnderWine() && code == -1) {
    // Wine reports a reset that arrived before the receive (or that its wait noticed
    // first) as an orderly close; Windows and Linux report 10054.
    EXPECT_TRUE(closed);
    EXPECT_EQ(line, "HTTP/1.1 200");
    return;
  }
  EXPECT_EQ(code, 10054);
  EXPECT_FALSE(client.ClosedGracefully());
}

TEST(TcpClientRead, ReadViewHandsOnWhatArrivesUpToTheClose) {
  const std::string body = PatternBytes(200000);
  ScriptedServer server({
      {Send(body), Close()},
      {Send("0123456789"), Close()},
  });
  TcpClient client;
  client.Connect("127.0.0.1", server.Port());
  std::string out;
  ASSERT_EQ(ReadUpTo(client, out, body.size()), body.size());  // across receives
  EXPECT_EQ(out, body);
  EXPECT_TRUE(client.ReadView(100).empty());
  EXPECT_TRUE(client.ClosedGracefully());

  // Short at the close: what arrived, and no error.
  client.Connect("127.0.0.1", server.Port());
  EXPECT_FALSE(client.ClosedGracefully());
  out.clear();
  ASSERT_EQ(ReadUpTo(client, out, 4), 4u);
  EXPECT_EQ(out, "0123");
  EXPECT_EQ(ReadUpTo(client, out, 100), 6u);
  EXPECT_EQ(out, "0123456789");
  EXPECT_TRUE(client.ClosedGracefully());
  EXPECT_TRUE(client.ReadView(1).empty());
}

// Discard drops exactly the bytes asked for, those already received first, whether the
// system drops them or they are received and dropped: what follows them is read intact,
// and a close before the count ends it short without an error.
TEST(TcpClientRead, DiscardDropsExactlyTheCountAndNothingAfter) {
  const std::string big = PatternBytes(300000);
  const struct {
    const char* name;
    Script script;
    Delivery delivery;
    std::uint64_t count;
    std::uint64_t dropped;
    const char* next;  // the line read after the discard; nullptr: the peer closed
  } rows[] = {
      {"within what arrived",
       {Send("head\n0123456789next\n"), HoldOpen(5000)},
       Delivery::kAsWritten,
       10,
       10,
       "next"},
      {"most of it still on the wire",
       {Send("head\n"), Pause(20), Send(big + "next\n"), HoldOpen(5000)},
       Delivery::kAsWritten,
       big.size(),
       big.size(),
       "next"},
      {"a byte at a time",
       {Send("head\n" + PatternBytes(40) + "next\n"), HoldOpen(5000)},
       Delivery::kByteAtATime,
       40,
       40,
       "next"},
      {"cut short by the close",
       {Send("head\n" + big), Close()},
       Delivery::kAsWritten,
       big.size() + 1000,
       big.size(),
       nullptr},
      {"until the close",
       {Send("head\n"), Pause(20), Send(big), Close()},
       Delivery::kAsWritten,
       UINT64_MAX,
       big.size(),
       nullptr},
  };
  for (const auto& row : rows) {
    for (const bool kernel : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (kernel ? ", dropped by the system" : ", received"));
      ScriptedServer server({row.script}, row.delivery);
      TcpClient client;
      client.SetKernelDiscard(kernel, 1);
      client.Connect("127.0.0.1", server.Port());
      std::string line;
      ASSERT_TRUE(client.ReadLn(line, kMaxLine));
      EXPECT_EQ(client.Discard(row.count), row.dropped);
      EXPECT_EQ(client.ReadLn(line, kMaxLine), row.next != nullptr);
      EXPECT_EQ(line, row.next != nullptr ? row.next : "");
      EXPECT_EQ(client.ClosedGracefully(), row.next == nullptr);
      if (!kernel) {
        EXPECT_EQ(client.DroppedBySystem(), 0u);
      }
    }
  }
}

// Only where the system can drop bytes does it, and only runs of at least the minimum:
// the received ones are dropped first, a short run is received.
TEST(TcpClientRead, DiscardLeavesToTheSystemWhatHasNotArrived) {
  const std::string big = PatternBytes(1 << 20);
  const std::string small = PatternBytes(TcpClient::kDefaultKernelDiscardMinimum - 1);
  ScriptedServer server({{Send("head\n"), Pause(20), Send(big), Pause(20), Send(small), Close()}});
  TcpClient client;
  client.Connect("127.0.0.1", server.Port());
  std::string line;
  ASSERT_TRUE(client.ReadLn(line, kMaxLine));
  ASSERT_EQ(client.Discard(big.size()), big.size());
  const std::uint64_t dropped = client.DroppedBySystem();
  if (UnderWine() || !net::kCanDiscard) {
    EXPECT_EQ(dropped, 0u);
  } else {
    EXPECT_GT(dropped, big.size() / 2);
  }
  ASSERT_EQ(client.Discard(small.size()), small.size());
  EXPECT_EQ(client.DroppedBySystem(), dropped);
}

// A discard waits for data as a read does, bounded by the read timeout.
TEST(TcpClientRead, DiscardWaitsNoLongerThanARead) {
  for (const bool kernel : {false, true}) {
    SCOPED_TRACE(kernel);
    ScriptedServer server({{Send("head\n0123"), HoldOpen(10000)}});
    TcpClient client;
    client.SetKernelDiscard(kernel, 1);
    client.SetReadTimeout(300);
    client.Connect("127.0.0.1", server.Port());
    std::string line;
    ASSERT_TRUE(client.ReadLn(line, kMaxLine));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client.Discard(100), EIdReadTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

TEST(TcpClientWrite, AfterThePeersCloseRaisesWithoutSigpipe) {
  ScriptedServer server({{Close()}});
  TcpClient client;
  client.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(client.ReadView(10).empty());  // the server's FIN is here
  // The first write may still be taken; the peer's reset makes a later one fail. A
  // SIGPIPE would end the test program here.
  int code = -1;
  for (int i = 0; i < 200 && code == -1; ++i) {
    code = SocketErrorOf([&] { client.Write(std::string(1000, 'x')); });
    if (code == -1) SleepMs(5);
  }
  EXPECT_TRUE(code == 10054 || code == 10058 || code == 10053) << code;
}

TEST(TcpClientWrite, ServerThatTakesNothingEndsTheWaitWithATimeOut) {
  // The server never reads: once the socket buffers are full the write must give up
  // after the wait bound instead of blocking for as long as the server likes.
  ScriptedServer server({{Pause(60000)}});
  TcpClient client;
  client.SetReadTimeout(200);
  client.Connect("127.0.0.1", server.Port());
  EXPECT_EQ(SocketErrorOf([&] { client.Write(std::string(64u << 20, 'x')); }), 10060);
}

TEST(TcpClientState, DisconnectIsIdempotentAndIoAfterItFails) {
  ScriptedServer server({{HoldOpen(20000)}});
  TcpClient client;
  EXPECT_FALSE(client.Connected());
  client.Disconnect();
  client.Connect("127.0.0.1", server.Port());
  EXPECT_TRUE(client.Connected());
  client.Disconnect();
  client.Disconnect();
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(SocketErrorOf([&] { client.ReadView(1); }), 10057);
  EXPECT_EQ(SocketErrorOf([&] { client.Write("x"); }), 10057);
  ASSERT_TRUE(server.WaitUntilDone());
  EXPECT_TRUE(server.Connections()[0].clientClosedFirst);
}
