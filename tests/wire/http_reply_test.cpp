// Replies of every kind against the HTTP client over loopback: what the GET returns
// or which error it raises, with which message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/limits.h"
#include "net/tcp_socket.h"
#include "scripted_server.h"
#include "wine.h"
#include "wire_util.h"

namespace {

using namespace testsupport;
using wire::Outcome;

constexpr char kOk[] = "";  // expected error class of a success
constexpr char kProtocol[] = "EIdHTTPProtocolException";
constexpr char kClosed[] = "EIdConnClosedGracefully";
// Compared as a whole string with the error's message, so the full stop at the end counts.
constexpr char kClosedText[] = "Connection Closed Gracefully.";

// Rows are filled by position, so the field order is part of the table: a row that stops after
// expected keeps the whole body and has no wine alternative, and a new field belongs at the end
// with a default. The reset row spells out npos for keep just to reach wineBody.
struct ReplyCase {
  const char* name;
  Script script;
  std::string errorClass;  // kOk for a success
  std::string expected;    // the body kept, or the error's message
  std::size_t keep = std::string::npos;
  // Under wine, also accepted: a success with this body. Wine reports a reset that its
  // wait noticed before the receive as an orderly close; Windows and Linux report the
  // reset.
  const char* wineBody = nullptr;
};

// How a script ends is part of its case. HoldOpen after a delimited reply shows that the client
// finishes by the length or the last chunk without waiting for a close, while Close either ends
// the body or cuts the reply short. Chunk sizes are hexadecimal: in the row joined before the cut,
// 3 and e give 3 + 14 = 17 bytes, of which 14 are kept. "HTTP/1.1 200 " has 13 characters, hence
// LineOfLength(16384 - 13) for a status line of 16384 bytes, which passes where 16385 fails.
std::vector<ReplyCase> Cases() {
  // Two rows send these bytes, and one of them spells the size out in its Content-Length, so the
  // number and that header must change together.
  const std::string big = PatternBytes(100000);
  return {
      {"content length",
       {ReadRequest(), Send(Head("HTTP/1.1 200 OK\r\nContent-Length: 5") + "Hello"),
        HoldOpen(5000)},
       kOk,
       "Hello"},
      {"content length, rest ignored",
       {ReadRequest(), Send(Head("HTTP/1.1 200 OK\r\nContent-Length: 3") + "abcdef"),
        HoldOpen(5000)},
       kOk,
       "abc"},
      {"first 14 bytes kept",
       {ReadRequest(),
        Send(Head("HTTP/1.1 200 OK\r\nContent-Length: 16") +
             std::string("0123\r\n\0x9abcdefg", 16)),
        HoldOpen(5000)},
       kOk,
       std::string("0123\r\n\0x9abcde", 14),
       14},
      {"exactly 14 bytes",
       {ReadRequest(), Send(Head("HTTP/1.1 200 OK\r\nContent-Length: 14") + "abcdefghijklmn"),
        HoldOpen(5000)},
       kOk,
       "abcdefghijklmn",
       14},
      {"large body read whole, 14 kept",
       {ReadRequest(), Send(Head("HTTP/1.1 200 OK\r\nContent-Length: 100000") + big),
        HoldOpen(5000)},
       kOk,
       big.substr(0, 14),
       14},
      {"chunked, joined before the cut",
       {ReadRequest(),
        Send(Head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") +
             "3\r\nabc\r\ne ; ext\r\ndefghijklmnopq\r\n0\r\n\r\n"),
        HoldOpen(5000)},
       kOk,
       "abcdefghijklmn",
       14},
      {"chunked, one trailer line read",
       {ReadRequest(),
        Send(Head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") +
             "3\r\nabc\r\n0\r\nX-Trailer: 1\r\n"),
        HoldOpen(5000)},
       kOk,
       "abc"},
      {"chunk extension ends the body",
       {ReadRequest(),
        Send(Head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") +
             "3\r\nabc\r\n3;x=1\r\ndef\r\n"),
        HoldOpen(5000)},
       kOk,
       "abc"},
      {"until close", {ReadRequest(), Send(Head("HTTP/1.1 200 OK") + big), Close()}, kOk, big},
      {"invalid length, until close",
       {ReadRequest(), Send(Head("HTTP/1.1 200 OK\r\nContent-Length: -4") + "whole"), Close()},
       kOk,
       "whole"},
      {"length 0",
       {ReadRequest(), Send(Head("HTTP/1.1 200 OK\r\nContent-Length: 0")), HoldOpen(5000)},
       kOk,
       ""},
      {"204 reads nothing after the head",
       {ReadRequest(), Send(Head("HTTP/1.1 204 No Content") + "junk"), HoldOpen(5000)},
       kOk,
       ""},
      {"length cut short by the close",
       {ReadRequest(), Send(Head("HTTP/1.1 200 OK\r\nContent-Length: 100") + PatternBytes(20)),
        Close()},
       kOk,
       PatternBytes(20)},
      {"100 then 200",
       {ReadRequest(),
        Send(Head("HTTP/1.1 100 Continue") + Head("HTTP/1.1 200 OK\r\nContent-Length: 2") + "ok"),
        HoldOpen(5000)},
       kOk,
       "ok"},
      {"LF-only line ends",
       {ReadRequest(), Send("HTTP/1.1 200 OK\nContent-Length: 2\n\nok"), HoldOpen(5000)},
       kOk,
       "ok"},
      {"status line of 16384 bytes",
       {ReadRequest(),
        Send("HTTP/1.1 200 " + LineOfLength(16384 - 13) + "Content-Length: 2\r\n\r\nok"),
        HoldOpen(5000)},
       kOk,
       "ok"},
      {"header line of 16384 bytes",
       {ReadRequest(),
        Send("HTTP/1.1 200 OK\r\n" + LineOfLength(16384) + "Content-Length: 2\r\n\r\nok"),
        HoldOpen(5000)},
       kOk,
       "ok"},

      {"101 is not skipped",
       {ReadRequest(), Send(Head("HTTP/1.1 101 Switching Protocols\r\nContent-Length: 0")),
        HoldOpen(5000)},
       kProtocol,
       "HTTP/1.1 101 Switching Protocols"},
      {"301 not followed",
       {ReadRequest(),
        Send(Head("HTTP/1.1 301 Moved Permanently\r\nLocation: "
                  "http://127.0.0.1:1/x\r\nContent-Length: 3") +
             "abc"),
        HoldOpen(5000)},
       kProtocol,
       "HTTP/1.1 301 Moved Permanently"},
      {"302 not followed",
       {ReadRequest(), Send(Head("HTTP/1.0 302 Found\r\nLocation: /y\r\nContent-Length: 0")),
        HoldOpen(5000)},
       kProtocol,
       "HTTP/1.0 302 Found"},
      {"200 with Location",
       {ReadRequest(), Send(Head("HTTP/1.1 200 OK\r\nLocation: /z\r\nContent-Length: 2") + "ok"),
        HoldOpen(5000)},
       kProtocol,
       "HTTP/1.1 200 OK"},
      {"404 with length",
       {ReadRequest(), Send(Head("HTTP/1.1 404 Not Found\r\nContent-Length: 9") + "not here!"),
        HoldOpen(5000)},
       kProtocol,
       "HTTP/1.1 404 Not Found"},
      {"404 chunked",
       {ReadRequest(),
        Send(Head("HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked") +
             "4\r\ngone\r\n0\r\n\r\n"),
        HoldOpen(5000)},
       kProtocol,
       "HTTP/1.1 404 Not Found"},
      {"500 until close",
       {ReadRequest(), Send(Head("HTTP/1.1 500 Internal Server Error") + "oops"), Close()},
       kProtocol,
       "HTTP/1.1 500 Internal Server Error"},
      {"no status code",
       {ReadRequest(), Send(Head("HTTP/1.1 OK\r\nContent-Length: 0")), HoldOpen(5000)},
       kProtocol,
       "HTTP/1.1 OK"},
      {"status line kept as received",
       {ReadRequest(), Send(Head("HTTP/1.1 403  Forbidden ")), Close()},
       kProtocol,
       "HTTP/1.1 403  Forbidden "},
      {"404 with a header block cut by the close",
       {ReadRequest(), Send("HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n"), Close()},
       kProtocol,
       "HTTP/1.1 404 Not Found"},

      {"404 without delimiter, server silent",
       {ReadRequest(), Send(Head("HTTP/1.1 404 Not Found") + "part"), HoldOpen(10000)},
       "EIdReadTimeout",
       "Read Timeout"},
      {"header block cut by the close",
       {ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"), Close()},
       "EIdException",
       "Undefined situation"},
      {"header block cut inside a line",
       {ReadRequest(), Send("HTTP/1.1 200 OK\r\nConte"), Close()},
       "EIdException",
       "Undefined situation"},
      {"chunked body cut by the close",
       {ReadRequest(), Send(Head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") + "a\r\nabc"),
        Close()},
       kClosed,
       kClosedText},
      {"chunked body closed before its last line",
       {ReadRequest(),
        Send(Head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") + "3\r\nabc\r\n0\r\n"), Close()},
       kClosed,
       kClosedText},
      {"closed without a byte", {ReadRequest(), Close()}, kClosed, kClosedText},
      {"closed inside the status line",
       {ReadRequest(), Send("HTTP/1.1 200 O"), Close()},
       kClosed,
       kClosedText},
      {"closed right after the status line",
       {ReadRequest(), Send("HTTP/1.1 200 OK\r\n"), Close()},
       kClosed,
       kClosedText},
      {"closed after a 100 reply",
       {ReadRequest(), Send(Head("HTTP/1.1 100 Continue")), Close()},
       kClosed,
       kClosedText},
      {"status line of 16385 bytes",
       {ReadRequest(), Send("HTTP/1.1 200 " + LineOfLength(16385 - 13)), HoldOpen(5000)},
       "EIdReadLnMaxLineLengthExceeded",
       "Max line length exceeded."},
      {"header line of 16385 bytes",
       {ReadRequest(), Send("HTTP/1.1 200 OK\r\n" + LineOfLength(16385)), HoldOpen(5000)},
       "EIdReadLnMaxLineLengthExceeded",
       "Max line length exceeded."},
      {"16385 bytes without a line feed",
       {ReadRequest(), Send("HTTP/1.1 200 OK\r\n" + PatternBytes(16385)), HoldOpen(5000)},
       "EIdReadLnMaxLineLengthExceeded",
       "Max line length exceeded."},
      {"chunk-size line of 16385 bytes",
       {ReadRequest(),
        Send(Head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") + LineOfLength(16385)),
        HoldOpen(5000)},
       "EIdReadLnMaxLineLengthExceeded",
       "Max line length exceeded."},
      {"reset inside the body",
       {ReadRequest(), Send(Head("HTTP/1.1 200 OK") + "abc"), Pause(100), Reset()},
       "EIdSocketError",
       "Socket Error # 10054\r\nConnection reset by peer.",
       std::string::npos,
       "abc"},
  };
}

// Runs c keeping keep bytes of the body, the rest received and dropped or, with kernel,
// dropped by the system: a success keeps the first keep bytes of the expected body,
// and an error is the same whatever is kept.
void ExpectOutcome(const ReplyCase& c, Delivery delivery, bool kernel, std::size_t keep) {
  // One case goes through this function up to four times under the same name, so the trace adds
  // what tells the runs apart.
  SCOPED_TRACE(std::string(kernel ? "dropped by the system" : "received and dropped") +
               ", keeping " + (keep == std::string::npos ? "all" : std::to_string(keep)));
  // A new server for each run lets the request and connection counts at the end start from zero.
  ScriptedServer server({c.script}, delivery);
  // Starts from Method2Client's own settings and changes just the two discard fields, so the rest
  // of the behaviour stays that of the real client. Both must be set before method2 is constructed
  // from them.
  HttpClientSettings settings = Method2Client::Settings();
  settings.kernelDiscard = kernel;
  settings.kernelDiscardMinimum = 1;  // every run of dropped bytes, however short
  Method2Client method2(settings);
  const Outcome out = wire::Run(method2, LoopbackUrl(server.Port()), keep);
  // This branch has to come first: the row with a wineBody also names an error class, so a success
  // under wine would otherwise fall through to the error checks and fail. When wine does report
  // the reset, out.ok is false and the ordinary error checks apply.
  if (c.wineBody != nullptr && UnderWine() && out.ok) {
    EXPECT_EQ(out.body, std::string(c.wineBody).substr(0, keep));
  } else if (c.errorClass.empty()) {
    EXPECT_TRUE(out.ok) << out.errorClass << ": " << out.message;
    // The table holds the body for the row's own keep, and the cut adapts it to the run: "Hello"
    // with keep 1 becomes "H", npos leaves it whole, and an empty body stays empty, since substr
    // accepts position 0 of an empty string.
    EXPECT_EQ(out.body, c.expected.substr(0, keep));
  } else {
    // The message is compared uncut, unlike a body, because keep limits what is stored of the body
    // and must not change the error.
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.errorClass, c.errorClass);
    EXPECT_EQ(out.message, c.expected);
  }
  // One request per run: nothing is repeated, no redirect or challenge is answered.
  method2.Client().Disconnect();
  // The counts are read after the client has disconnected and the server has been stopped, so they
  // cover the whole run.
  server.Stop();
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.ConnectionsAccepted(), 1u);
}

// Each case as the table keeps it and keeping a single byte, with the body's rest
// received and dropped and, where the system can, dropped by it.
void ExpectOutcomes(const ReplyCase& c, Delivery delivery) {
  // A row with keep 14 runs as received/14, received/1, system/14 and system/1. Where
  // net::kCanDiscard is false, the first two remain.
  for (const bool kernel : {false, true}) {
    if (kernel && !net::kCanDiscard) continue;
    ExpectOutcome(c, delivery, kernel, c.keep);
    // With keep 1 nearly the whole body is dropped, which exercises the discard path even in rows
    // that keep everything. A row that already keeps 1 is not run twice.
    if (c.keep != 1) ExpectOutcome(c, delivery, kernel, 1);
  }
}

TEST(HttpReplies, EachReplyGivesItsBodyOrItsError) {
  for (ReplyCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ExpectOutcomes(c, Delivery::kAsWritten);
  }
}

// The same replies a byte at a time: status lines, header lines, chunk-size lines and
// bodies split at every byte give the same body or error.
TEST(HttpReplies, EachReplyDeliveredAByteAtATimeGivesTheSame) {
  // The rows with 100000-byte bodies and those with lines of 16384 or 16385 bytes exceed this, so
  // the line length limit is tested with whole writes alone.
  constexpr std::size_t kMaxSplitReply = 2048;  // longer ones would take seconds each
  for (ReplyCase& c : Cases()) {
    std::size_t sent = 0;
    // Adds up the bytes of the script's steps, so a reply split over several Send steps would be
    // measured as one.
    for (const Step& step : c.script) sent += step.bytes.size();
    if (sent > kMaxSplitReply) continue;
    SCOPED_TRACE(c.name);
    ExpectOutcomes(c, Delivery::kByteAtATime);
  }
}

TEST(HttpReplies, WholeBodyFormReturnsEveryByte) {
  // 3 << 20 is 3145728, the number written out in the first row's Content-Length. A different size
  // here needs that header changed too.
  const std::string big = PatternBytes(3 << 20);
  // Half of it is 1572864 bytes, which is 180000 in hexadecimal, the size line of both chunks
  // below. Both chunks carry this same first half, so that row expects half + half and not big.
  const std::string half = big.substr(0, big.size() / 2);
  const struct {
    const char* name;
    Script script;
    std::string expected;
  } cases[] = {
      {"content length",
       {ReadRequest(), Send(Head("HTTP/1.1 200 OK\r\nContent-Length: 3145728") + big),
        HoldOpen(5000)},
       big},
      {"chunked",
       {ReadRequest(),
        Send(Head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") + "180000\r\n" + half +
             "\r\n180000\r\n" + half + "\r\n0\r\n\r\n"),
        HoldOpen(5000)},
       half + half},
      {"until close", {ReadRequest(), Send(Head("HTTP/1.1 200 OK") + big), Close()}, big},
      // A length no memory could hold: the string is not sized by it.
      {"length far beyond what arrives",
       {ReadRequest(), Send(Head("HTTP/1.1 200 OK\r\nContent-Length: 1000000000000") + "Hello"),
        Close()},
       "Hello"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server({c.script});
    Method2Client method2;
    std::string body;
    // If the call throws, body stays empty and the comparison below fails as well, but the loop
    // still goes on to the next row.
    EXPECT_NO_THROW(body = wire::WholeBody(method2.Client(), LoopbackUrl(server.Port())));
    EXPECT_EQ(body, c.expected);
    // Leaves room for a string that doubles as it grows, but not for one reserved from the header:
    // in the last row the limit is 2 * 5 + 1024 = 1034 bytes against an announced 1000000000000.
    EXPECT_LT(body.capacity(), 2 * c.expected.size() + 1024);
  }
}

TEST(HttpReplies, ProtocolErrorCarriesCodeAndBody) {
  // One script for each connection, in order. The first body ends by its length while the server
  // holds the connection open; the second has no length, so the close ends it.
  ScriptedServer server({
      {ReadRequest(), Send(Head("HTTP/1.1 404 Not Found\r\nContent-Length: 9") + "not here!"),
       HoldOpen(5000)},
      {ReadRequest(), Send(Head("HTTP/1.1 503 Busy") + PatternBytes(3 << 20)), Close()},
  });
  // The same client makes both runs, so the second also shows that the first error's body does not
  // linger in the next outcome.
  Method2Client method2;
  Outcome out = wire::Run(method2, LoopbackUrl(server.Port()));
  EXPECT_EQ(out.errorCode, 404);
  EXPECT_EQ(out.errorBody, "not here!");
  // A failing body is read whole but kept only up to the bound.
  out = wire::Run(method2, LoopbackUrl(server.Port()));
  EXPECT_EQ(out.message, "HTTP/1.1 503 Busy");
  // Holds as long as a shorter PatternBytes is the beginning of a longer one and the bound is not
  // above the 3145728 bytes sent.
  EXPECT_EQ(out.errorBody, PatternBytes(http::kMaxKeptErrorBody));
}

TEST(HttpReplies, SilentFailingBodyTimesOutAfterAboutTwoSeconds) {
  // The head gives neither a length nor chunking, so the client can only wait for more bytes or a
  // close, and the server provides neither for 20000 ms.
  ScriptedServer server({{ReadRequest(), Send(Head("HTTP/1.1 404 Not Found")), HoldOpen(20000)}});
  Method2Client method2;
  const Outcome out = wire::Run(method2, LoopbackUrl(server.Port()));
  // The timeout replaces the 404 that had already arrived: the status line is not reported when
  // its body cannot be read to the end.
  EXPECT_EQ(out.message, "Read Timeout");
  // The lower bound allows 100 ms of timer slack below two seconds. The upper one equals the
  // server's hold, so passing it means the client gave up by itself and was not released by a
  // close.
  EXPECT_GE(out.elapsed.count(), 1900);
  EXPECT_LT(out.elapsed.count(), 20000);
}

TEST(HttpReplies, ConnectionRefusedIsASocketError) {
  std::uint16_t port;
  {
    // Started without scripts just to obtain a port number; the end of the block destroys the
    // server, and the number outlives it.
    ScriptedServer server({});
    port = server.Port();
  }  // nothing listens there any more
  Method2Client method2;
  const Outcome out = wire::Run(method2, LoopbackUrl(port));
  EXPECT_EQ(out.errorClass, "EIdSocketError");
  // 10061 is the Winsock code for a refused connection. There is no platform branch, so the same
  // number and text are expected wherever the test runs, with a CR LF between them.
  EXPECT_EQ(out.message, "Socket Error # 10061\r\nConnection refused.");
}

}  // namespace
