#pragma once

// A scripted TCP server on 127.0.0.1 for tests of anything that talks over a socket.
//
// The server listens on an ephemeral loopback port and serves the connections it
// accepts one after another on its own thread. The i-th accepted connection runs
// script i; a connection beyond the last script is accepted and closed at once.
// A script is a list of steps:
//
//   ReadRequest(ms)        read up to and including the first CR LF CR LF and record
//                          those bytes as one request (bounded wait, default 5000 ms)
//   Send(bytes)            write the bytes (errors are recorded, never raised)
//   Trickle(bytes, ms)     write the bytes one at a time, pausing ms after each
//   Flood(bytes, ms)       write the bytes again and again, pausing ms between, until
//                          the client closes the connection or the server is stopped
//   Flood(piece, ms)       the same with pieces made as it goes: piece(0), piece(1), ...
//                          (a flood of new cookie names, say)
//   Repeat(bytes, times)   write the bytes times times, stopping early when the client
//                          closes: a body of any size from one piece held in memory
//   Pause(ms)              wait, sending nothing
//   Close()                orderly close: FIN, unread input drained, socket closed
//   Reset()                abortive close: SO_LINGER 0, then close, so the peer gets a RST
//   HoldOpen(ms)           keep the connection open, sending nothing, until the client
//                          closes it, ms pass or the server is destroyed
//   WaitForClientClose(ms) wait (bounded) for the client's FIN or RST and record it
//   WaitForNextConnection(ms)  wait (bounded) until the client has opened the next
//                          connection (it waits to be served); this one stays open
//   UntilNextConnection(flood)  a Flood that also ends once the client has opened the
//                          next connection, even while the client takes nothing
//
// The server listens on an ephemeral port unless it is given one (a benchmark's server
// on port 80 of a private network namespace).
//
// Delivery: as written (each Send in one write), or a byte at a time: every Send
// goes out one byte per segment with a short pause after each byte, so that the
// client meets every possible split of a reply (status line, header lines, chunk-size
// lines, bodies) at least in practice.
//
// A script that ends with the connection still open closes it as Close() does.
// Every wait ends when its time is up or, at the latest, when the server is stopped: the
// destructor (or Stop()) ends a waiting step at once and joins the thread, so a test
// never hangs on the server. A Send that the client does not read blocks only until then.
//
// Example, a table of cases in a test:
//
//   using namespace testsupport;
//   ScriptedServer server({
//       {ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nHello"), Close()},
//       {ReadRequest(), Reset()},
//   });
//   client.Get(LoopbackUrl(server.Port(), "/x"), sink);  // loopback.h
//   ASSERT_TRUE(server.WaitUntilDone());
//   EXPECT_EQ(server.Requests().at(0), "GET /x HTTP/1.1\r\n...\r\n\r\n");
//   auto conns = server.Connections();
//   EXPECT_TRUE(conns[0].clientClosedFirst);
//   EXPECT_LT(conns[0].clientClosedAt, conns[1].arrivedAt);  // closed before reconnecting
//
// Ordering: every recorded event takes the next number of one counter shared by all
// connections, so "connection 0 was closed by the client before connection 1 arrived"
// is `conns[0].clientClosedAt != 0 && conns[0].clientClosedAt < conns[1].arrivedAt`.
// A connection's arrival is noticed while an earlier script still waits (in
// ReadRequest, Pause, HoldOpen, WaitForClientClose, a blocked Send), so arrivedAt is
// honest even though the connection is served only after the earlier one.
// A client's close is noticed only while a step reads or waits on the connection:
// use WaitForClientClose (or HoldOpen) where the time of the close matters. When the
// close and the next arrival turn up in the same wait, their true order is unknown and
// the close counts first; a client that opens the next connection while the current
// one is still open is caught when the close comes later (or never).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct Step {
  enum class Kind {
    kReadRequest,
    kSend,
    kTrickle,
    kFlood,
    kRepeat,
    kPause,
    kClose,
    kReset,
    kHoldOpen,
    kWaitForClientClose,
    kWaitForNextConnection
  };
  Kind kind = Kind::kClose;
  std::string bytes;  // kSend, kTrickle, kFlood, kRepeat
  int ms = 0;         // kReadRequest, kTrickle, kFlood, kPause, kHoldOpen, kWaitForClientClose
  std::function<std::string(std::uint64_t)> piece;  // kFlood with pieces made as it goes
  std::uint64_t times = 0;                          // kRepeat
  bool untilNextConnection = false;                 // kFlood
};

Step ReadRequest(int timeoutMs = 5000);
Step Send(std::string bytes);
Step Trickle(std::string bytes, int msBetweenBytes);
Step Flood(std::string bytes, int msBetween = 0);
Step Flood(std::function<std::string(std::uint64_t index)> piece, int msBetween = 0);
Step Repeat(std::string bytes, std::uint64_t times);
Step UntilNextConnection(Step flood);
Step Pause(int ms);
Step Close();
Step Reset();
Step HoldOpen(int ms);
Step WaitForClientClose(int timeoutMs = 5000);
Step WaitForNextConnection(int timeoutMs = 5000);

using Script = std::vector<Step>;

// What happened on one accepted connection. The *At fields are event numbers of the
// server's shared counter (0 = did not happen); the *Time fields are the matching
// steady-clock instants.
struct ConnectionLog {
  std::size_t index = 0;             // 0 for the first accepted connection
  bool scripted = false;             // false for a connection beyond the scripts
  std::uint64_t arrivedAt = 0;       // the connection was noticed waiting or was accepted
  std::uint64_t clientClosedAt = 0;  // the client's FIN or RST was seen
  std::uint64_t serverClosedAt = 0;  // the server closed its socket
  std::chrono::steady_clock::time_point arrivedTime{};
  std::chrono::steady_clock::time_point clientClosedTime{};
  bool clientClosed = false;          // the client's FIN or RST was seen at all
  bool clientClosedFirst = false;     // ... before the server closed the connection
  bool clientReset = false;           // the client's close was a RST (or a receive error)
  bool readRequestTimedOut = false;   // a ReadRequest step ran out of time
  bool sendFailed = false;            // a Send step could not write all its bytes
  std::uint64_t bytesSent = 0;        // written on this connection in all
  std::vector<std::string> requests;  // bytes of each ReadRequest, incomplete ones too
  bool done = false;                  // the script has ended and the socket is closed
};

enum class Delivery { kAsWritten, kByteAtATime };

class ScriptedServer {
 public:
  // Binds and listens at once on 127.0.0.1 and port (0: an ephemeral one; throws
  // std::runtime_error on failure), then serves.
  explicit ScriptedServer(std::vector<Script> scripts, Delivery delivery = Delivery::kAsWritten,
                          std::uint16_t port = 0);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::uint16_t Port() const noexcept;

  // Waits, at most timeoutMs, until every script has run to its end; true when they did.
  bool WaitUntilDone(int timeoutMs = 5000) const;
  // Every recorded request, in the order read, over all connections.
  std::vector<std::string> Requests() const;
  // How many connections were accepted so far.
  std::size_t ConnectionsAccepted() const;
  // A snapshot of the per-connection logs, in the order of acceptance.
  std::vector<ConnectionLog> Connections() const;

  // Stops serving now: every open connection is closed (orderly) and the thread joined.
  // The destructor calls it; the logs stay readable afterwards.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// n bytes of a repeating printable pattern ("0123456789abcdef..."), so that a cut
// or a shift shows in a comparison.
std::string PatternBytes(std::size_t n);
// A line with exactly n bytes before its LF, the last of them a CR (n >= 1), then the
// LF: n - 1 pattern bytes, CR, LF. LineOfLength(16384) is the longest line a client with
// a 16384-byte line limit accepts.
std::string LineOfLength(std::size_t n);
// A whole 200 reply: the body with its Content-Length and "Connection: close", and
// extraHeaders (header lines, each ending in CR LF) before the blank line.
std::string OkReply(const std::string& body, const std::string& extraHeaders = "");

}  // namespace testsupport
