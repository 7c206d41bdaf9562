// Hostile and broken servers against the HTTP client: every row must end within its
// bound with its message, and a flood must leave nothing behind that grows the next
// request. The same table runs on Linux and, in the Windows suite, under wine. The client's
// exchange and connect bounds are shortened for the table so that each row takes seconds; one test
// checks the real defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "http/limits.h"
#include "net/tcp_client.h"
#include "scripted_server.h"
#include "stuck_listener.h"
#include "wire_util.h"

namespace {

using namespace testsupport;
using std::chrono::seconds;

constexpr int kTableExchangeMs = 3000;
constexpr int kTableConnectMs = 1500;
constexpr std::size_t kShown = 14;  // what the program keeps of a body

constexpr char kOk[] = "";
constexpr char kHeaderTooLarge[] = "EIdMaxHeaderSizeExceeded";
constexpr char kHeaderTooLargeText[] = "Max header size exceeded.";
constexpr char kTimeout[] = "EIdReadTimeout";
constexpr char kTimeoutText[] = "Read Timeout";

struct HostileRow {
  std::string name;
  Script script;           // served to the run under test
  std::string errorClass;  // kOk when the run succeeds
  std::string expected;    // the error's message, or the body kept
  seconds bound;           // the run ends within this
  // For floods of state: the Cookie line that the next run must send ("" for
  // none), proof that nothing of the flood stayed behind.
  std::optional<std::string> nextCookie = std::nullopt;
  bool stuckConnect = false;  // the run connects to a port that never answers
};

// Rows show by name in test listings.
void PrintTo(const HostileRow& row, std::ostream* os) { *os << row.name; }

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A 200 reply with body "ok" whose header block counts exactly size bytes as the
// client counts it (each line with two bytes for its line break).
std::string ReplyWithHeadOfSize(std::size_t size) {
  const std::string status = "HTTP/1.1 200 OK";
  const std::string length = "Content-Length: 2";
  std::size_t left = size - (status.size() + 2) - (length.size() + 2) - 2;
  std::string fill;
  while (left > 0) {
    std::size_t take = std::min<std::size_t>(left, 16000);
    if (left - take > 0 && left - take < 16) take -= 16;  // leave room for a whole line
    fill += "X-Fill: " + PatternBytes(take - 2 - 8) + "\r\n";
    left -= take;
  }
  return status + "\r\n" + fill + length + "\r\n\r\nok";
}

std::vector<HostileRow> Rows() {
  const std::string longValue = PatternBytes(1000);
  std::string cookieFlood = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
  std::string lastFifty;
  for (int i = 0; i < 10000; ++i) {
    const std::string name = "c" + std::to_string(i);
    cookieFlood += "Set-Cookie: " + name + "=v\r\n";
    if (i >= 10000 - 50) lastFifty += (lastFifty.empty() ? "" : "; ") + name + "=v";
  }
  cookieFlood += "\r\nok";
  const std::string okBody = "Content-Length: 2\r\n\r\nok";
  return {
      // The header block: every line counts, whatever kind.
      {"HeaderLineFlood",
       {ReadRequest(), Send("HTTP/1.1 200 OK\r\n"), Flood("X-Flood: " + longValue + "\r\n")},
       kHeaderTooLarge,
       kHeaderTooLargeText,
       seconds(15),
       ""},
      {"ContinuationLineFlood",
       {ReadRequest(), Send("HTTP/1.1 200 OK\r\nSet-Cookie: planted=v"),
        Flood("\r\n " + longValue)},
       kHeaderTooLarge,
       kHeaderTooLargeText,
       seconds(15),
       ""},
      // 64 interim replies a write: one a write took wine's socket layer about 19 s
      // for the 10,000 replies that fill the header bound, longer than the table's
      // exchange bound.
      {"InterimReplyFlood",
       {ReadRequest(), Flood(Repeated(Head("HTTP/1.1 100 Continue"), 64))},
       kHeaderTooLarge,
       kHeaderTooLargeText,
       seconds(15),
       ""},
      {"HeaderBlockAtTheBound",
       {ReadRequest(), Send(ReplyWithHeadOfSize(http::kMaxHeaderBlockBytes)), Close()},
       kOk,
       "ok",
       seconds(15)},
      {"HeaderBlockOneByteOver",
       {ReadRequest(), Send(ReplyWithHeadOfSize(http::kMaxHeaderBlockBytes + 1)), Close()},
       kHeaderTooLarge,
       kHeaderTooLargeText,
       seconds(15)},
      {"InterimRepliesShareTheBound",
       {ReadRequest(), Send(Head("HTTP/1.1 100 Continue\r\nX-Fill: " + PatternBytes(16000))),
        Send(ReplyWithHeadOfSize(http::kMaxHeaderBlockBytes - 16000))},
       kHeaderTooLarge,
       kHeaderTooLargeText,
       seconds(15)},

      // The cookie store.
      {"SetCookieFlood",
       {ReadRequest(), Send(cookieFlood), Close()},
       kOk,
       "ok",
       seconds(15),
       lastFifty},
      {"OversizedCookie",
       {ReadRequest(),
        Send("HTTP/1.1 200 OK\r\nSet-Cookie: big=" + PatternBytes(4100) +
             "\r\nSet-Cookie: small=1\r\n" + okBody),
        Close()},
       kOk,
       "ok",
       seconds(15),
       "small=1"},
      {"ControlCharactersInCookies",
       {ReadRequest(),
        Send("HTTP/1.1 200 OK\r\nSet-Cookie: a=v\rX-Injected: yes\r\nSet-Cookie: " +
             std::string("b=v\0w", 5) + "\r\nSet-Cookie: c\x7f=v\r\nSet-Cookie: good=1\r\n" +
             okBody),
        Close()},
       kOk,
       "ok",
       seconds(15),
       "good=1"},

      // The whole exchange: a server that keeps it going never holds the client.
      {"SlowInterimReplies",
       {ReadRequest(), Flood(Head("HTTP/1.1 100 Continue"), 200)},
       kTimeout,
       kTimeoutText,
       seconds(15)},
      {"EndlessOneByteChunks",
       {ReadRequest(), Send(Head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked")),
        Flood("1\r\nx\r\n")},
       kTimeout,
       kTimeoutText,
       seconds(15)},
      {"EndlessFailingBody",
       {ReadRequest(), Send(Head("HTTP/1.1 404 Not Found")), Flood(longValue)},
       kTimeout,
       kTimeoutText,
       seconds(15)},
      {"EndlessBodyUntilClose",
       {ReadRequest(), Send(Head("HTTP/1.1 200 OK")), Flood(longValue)},
       kTimeout,
       kTimeoutText,
       seconds(15)},
      {"TrickledReply",
       {ReadRequest(),
        Trickle(Head("HTTP/1.1 200 OK\r\nContent-Length: 20") + PatternBytes(20), 100)},
       kTimeout,
       kTimeoutText,
       seconds(15)},
      {"ConnectNeverAnswered",
       {},
       "EIdSocketError",
       "Socket Error # 10060\r\nConnection timed out.",
       seconds(15),
       std::nullopt,
       true},
  };
}

// The Cookie line of a request ("" when it has none).
std::string CookieLine(const std::string& request) {
  const std::string key = "\r\nCookie: ";
  const auto at = request.find(key);
  if (at == std::string::npos) return "";
  const auto from = at + key.size();
  return request.substr(from, request.find("\r\n", from) - from);
}

class HostileServer : public testing::TestWithParam<HostileRow> {};

TEST_P(HostileServer, EndsWithinItsBoundWithItsMessage) {
  const HostileRow& row = GetParam();
  if (row.stuckConnect && !StuckListener::Supported()) {
    GTEST_SKIP() << StuckListener::UnsupportedReason();
  }
  std::vector<Script> scripts{row.script};
  // The next run reads the request that the flood left behind.
  if (row.nextCookie) scripts.push_back({ReadRequest(), Send(Head("HTTP/1.1 204 No Content"))});
  ScriptedServer server(scripts);
  std::optional<StuckListener> stuck;
  if (row.stuckConnect) stuck.emplace();

  HttpClientSettings settings = Method2Client::Settings();
  settings.exchangeTimeoutMs = kTableExchangeMs;
  settings.connectTimeoutMs = kTableConnectMs;
  Method2Client method2(settings);
  const std::uint16_t port = row.stuckConnect ? stuck->Port() : server.Port();
  const wire::Outcome out = wire::Run(method2, LoopbackUrl(port), kShown);

  EXPECT_LT(out.elapsed, row.bound);
  if (row.errorClass.empty()) {
    EXPECT_TRUE(out.ok) << out.errorClass << ": " << out.message;
    EXPECT_EQ(out.body, row.expected);
  } else {
    EXPECT_EQ(out.errorClass, row.errorClass);
    EXPECT_EQ(out.message, row.expected);
    // A failed exchange leaves no connection open.
    EXPECT_FALSE(method2.Client().Connected());
  }

  if (row.nextCookie) {
    ASSERT_TRUE(wire::Run(method2, LoopbackUrl(port)).ok);
    ASSERT_TRUE(server.WaitUntilDone());
    const std::string next = server.Requests().back();
    EXPECT_EQ(CookieLine(next), *row.nextCookie);
    // Nothing but the test request and its Cookie line, and no bare CR in it.
    EXPECT_LT(next.size(), 512 + row.nextCookie->size());
    std::size_t crs = std::count(next.begin(), next.end(), '\r');
    std::size_t lineEnds = 0;
    for (auto at = next.find("\r\n"); at != std::string::npos; at = next.find("\r\n", at + 2)) {
      ++lineEnds;
    }
    EXPECT_EQ(crs, lineEnds);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileServer, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<HostileRow>& info) {
                           return info.param.name;
                         });

TEST(HostileServerBounds, TheClientsRealBoundsAreTwoMinutesAndTwentyOneSeconds) {
  const HttpClientSettings settings = Method2Client::Settings();
  EXPECT_EQ(settings.exchangeTimeoutMs, 120000);
  EXPECT_EQ(settings.connectTimeoutMs, 21000);
  EXPECT_EQ(TcpClient::kDefaultConnectTimeoutMs, 21000);
  EXPECT_EQ(http::kMaxHeaderBlockBytes, 256u * 1024u);
}

}  // namespace
