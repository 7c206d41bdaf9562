// What the HTTP client carries from one run to the next, seen on the wire: the
// request bytes, cookies, the credential after a challenge, and connections.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "http/limits.h"
#include "scripted_server.h"
#include "wire_util.h"

namespace {

using namespace testsupport;

std::string FirstRunRequest(std::uint16_t port) {
  return "GET /testy/metoda2.txt HTTP/1.1\r\n"
         "Content-Type: text/html\r\n"
         "Host: 127.0.0.1:" +
         std::to_string(port) +
         "\r\n"
         "Accept: text/html, */*\r\n"
         "User-Agent: Mozilla/3.0 (compatible; Network Components Library)\r\n"
         "\r\n";
}

Script Reply(const std::string& head, const std::string& body = "") {
  return {ReadRequest(),
          Send(head + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body),
          Close()};
}

TEST(HttpState, FirstRunSendsExactlyTheTestRequest) {
  ScriptedServer server({Reply("HTTP/1.1 200 OK", "x")});
  Method2Client method2;
  ASSERT_TRUE(wire::Run(method2, LoopbackUrl(server.Port())).ok);
  ASSERT_TRUE(server.WaitUntilDone());
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0], FirstRunRequest(server.Port()));
}

TEST(HttpState, CookiesAndBasicCredentialGoBackOnLaterRuns) {
  ScriptedServer server({
      // An interim reply's cookie counts too.
      {ReadRequest(),
       Send("HTTP/1.1 100 Continue\r\nSet-Cookie: early=0; path=/\r\n\r\n"
            "HTTP/1.1 404 Not Found\r\nSet-Cookie: root=1; path=/\r\n"
            "Set-Cookie: sec=1; path=/; secure\r\n"
            "Set-Cookie2: deep=2; path=/testy/\r\n"
            "Set-Cookie: gone=1; path=/; max-age=0\r\n"
            "set-cookie: own=3\r\nContent-Length: 0\r\n\r\n"),
       Close()},
      Reply("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\"\r\n"
            "WWW-Authenticate: basic realm=\"r\"\r\nSet-Cookie: root=2; path=/"),
      Reply("HTTP/1.1 200 OK", "ok"),
  });
  Method2Client method2;
  const std::string url = LoopbackUrl(server.Port());
  EXPECT_EQ(wire::Run(method2, url).message, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(wire::Run(method2, url).message, "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(wire::Run(method2, url).body, "ok");
  ASSERT_TRUE(server.WaitUntilDone());
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::string head = FirstRunRequest(server.Port());
  const std::string common = head.substr(0, head.size() - 2);  // without the empty line
  EXPECT_EQ(requests[0], head);
  EXPECT_EQ(requests[1], common + "Cookie: deep=2; own=3; early=0; root=1\r\n\r\n");
  EXPECT_EQ(requests[2], common +
                             "Authorization: Basic Og==\r\n"
                             "Cookie: deep=2; own=3; early=0; root=2\r\n\r\n");
}

TEST(HttpState, ProxyChallengeFillsTheProxyCredential) {
  ScriptedServer server({
      Reply("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\""),
      Reply("HTTP/1.1 200 OK"),
  });
  Method2Client method2;
  const std::string url = LoopbackUrl(server.Port());
  EXPECT_EQ(wire::Run(method2, url).errorCode, 407);
  EXPECT_TRUE(wire::Run(method2, url).ok);
  ASSERT_TRUE(server.WaitUntilDone());
  const std::string head = FirstRunRequest(server.Port());
  EXPECT_EQ(server.Requests().at(1),
            head.substr(0, head.size() - 2) + "Proxy-Authorization: Basic Og==\r\n\r\n");
}

TEST(HttpState, KeptConnectionIsClosedJustBeforeTheNextRunConnects) {
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  ScriptedServer server({
      {ReadRequest(), Send(reply), WaitForClientClose(10000)},
      {ReadRequest(), Send(reply), WaitForClientClose(10000)},
  });
  Method2Client method2;
  const std::string url = LoopbackUrl(server.Port());
  ASSERT_TRUE(wire::Run(method2, url).ok);
  EXPECT_EQ(server.ConnectionsAccepted(), 1u);
  ASSERT_TRUE(wire::Run(method2, url).ok);
  method2.Client().Disconnect();
  ASSERT_TRUE(server.WaitUntilDone(10000));
  const auto conns = server.Connections();
  ASSERT_EQ(conns.size(), 2u);
  EXPECT_TRUE(conns[0].clientClosedFirst);  // the first run left it open
  EXPECT_NE(conns[0].clientClosedAt, 0u);
  EXPECT_LT(conns[0].clientClosedAt, conns[1].arrivedAt);
  EXPECT_EQ(conns[1].requests.size(), 1u);
}

TEST(HttpState, PersistenceRuleClosesOrKeeps) {
  struct Case {
    std::string reply;
    bool keptOpen;
  };
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true},
      {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", true},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", true},
      {"HTTP/1.1 200 OK\r\nConnection:  Close \r\nContent-Length: 0\r\n\r\n", false},
      {"HTTP/1.1 200 OK\r\nProxy-Connection: close\r\nContent-Length: 0\r\n\r\n", false},
      {"HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", false},
      {"HTTP/1.1 200 OK\r\n\r\nuntil the close", false},  // the client saw the close
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabc", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    ScriptedServer server(
        {{ReadRequest(), Send(c.reply), c.keptOpen ? WaitForClientClose(10000) : Close()}});
    Method2Client method2;
    EXPECT_TRUE(wire::Run(method2, LoopbackUrl(server.Port())).errorClass !=
                "EIdConnClosedGracefully");
    EXPECT_EQ(method2.Client().Connected(), c.keptOpen);
    method2.Client().Disconnect();
    ASSERT_TRUE(server.WaitUntilDone(10000));
    if (c.keptOpen) {
      EXPECT_TRUE(server.Connections().at(0).clientClosedFirst);
    }
  }
}

// The host step: a host that equals the URL's keeps a finished connection for the
// next call; one left in the middle of a reply is never used again.
TEST(HttpState, HostStepReusesOnlyAFinishedConnection) {
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  ScriptedServer server({
      {ReadRequest(), Send(reply), ReadRequest(), Send(reply), WaitForClientClose()},
      {ReadRequest(), Send(reply), WaitForClientClose()},
  });
  HttpClient client;
  const std::string url = LoopbackUrl(server.Port());
  client.SetHost("127.0.0.1");
  EXPECT_EQ(wire::WholeBody(client, url), "ok");
  EXPECT_EQ(wire::WholeBody(client, url), "ok");  // same connection
  EXPECT_EQ(server.ConnectionsAccepted(), 1u);

  // A sink that gives up inside the body leaves the connection mid-reply.
  ScriptedServer second({
      {ReadRequest(),
       Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + PatternBytes(100000)),
       HoldOpen(5000)},
      {ReadRequest(), Send(reply), WaitForClientClose()},
  });
  const std::string url2 = LoopbackUrl(second.Port());
  client.SetHost("127.0.0.1");
  EXPECT_THROW(client.Get(url2, [](std::string_view) -> bool { throw Exception("enough"); }),
               Exception);
  EXPECT_EQ(wire::WholeBody(client, url2), "ok");
  client.Disconnect();
  ASSERT_TRUE(second.WaitUntilDone(10000));
  EXPECT_EQ(second.ConnectionsAccepted(), 2u);
}

// A body the sink stops wanting early is still read to its end, and not a byte past
// it: the next reply on the kept connection arrives intact, whether the rest of the
// body is dropped by the system or received and dropped, and whether the next reply
// was already on the wire behind the body or comes after the next request.
TEST(HttpState, BodyDroppedUnreadLeavesTheNextReplyIntact) {
  const auto chunked = [](const std::string& data, std::size_t pieces) {
    std::string body;
    const std::size_t step = data.size() / pieces;
    for (std::size_t at = 0; at < data.size(); at += step) {
      const std::string piece = data.substr(at, step);
      std::ostringstream size;
      size << std::hex << piece.size();
      body += size.str() + "\r\n" + piece + "\r\n";
    }
    return body + "0\r\nX-Trailer: 1\r\n";
  };
  // Its status line comes back whole in the error: a byte lost at its front shows.
  const std::string next = "HTTP/1.1 503 Next\r\nContent-Length: 5\r\n\r\nnext!";
  const auto rows = [&](std::size_t size) {
    const std::string data = PatternBytes(size);
    const std::string length =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" + data;
    const std::string chunks =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(data, 3);
    // A failing reply's body is kept up to a bound and dropped beyond it.
    const std::string failing = "HTTP/1.1 404 Not Found\r\nContent-Length: " +
                                std::to_string(http::kMaxKeptErrorBody + size) + "\r\n\r\n" +
                                PatternBytes(http::kMaxKeptErrorBody + size);
    return std::vector<std::pair<const char*, Script>>{
        {"length", {ReadRequest(), Send(length), ReadRequest(), Send(next), WaitForClientClose()}},
        {"length, next reply behind it",
         {ReadRequest(), Send(length + next), ReadRequest(), WaitForClientClose()}},
        {"chunked", {ReadRequest(), Send(chunks), ReadRequest(), Send(next), WaitForClientClose()}},
        {"chunked, next reply behind it",
         {ReadRequest(), Send(chunks + next), ReadRequest(), WaitForClientClose()}},
        {"failing reply's body",
         {ReadRequest(), Send(failing), ReadRequest(), Send(next), WaitForClientClose()}},
    };
  };
  // Large bodies leave most of the rest on the wire; small ones come a byte at a time.
  for (const auto& [size, delivery] : {std::pair{std::size_t{600000}, Delivery::kAsWritten},
                                       {std::size_t{60}, Delivery::kByteAtATime}}) {
    for (const auto& [name, script] : rows(size)) {
      if (delivery == Delivery::kByteAtATime && std::string(name).starts_with("failing")) continue;
      for (const bool kernel : {false, true}) {
        SCOPED_TRACE(std::string(name) + ", " + std::to_string(size) + " bytes" +
                     (kernel ? ", dropped by the system" : ", received"));
        ScriptedServer server({script}, delivery);
        HttpClientSettings settings;
        settings.kernelDiscard = kernel;
        settings.kernelDiscardMinimum = 1;  // every run of dropped bytes, however short
        HttpClient client(settings);
        client.SetHost("127.0.0.1");
        const std::string url = LoopbackUrl(server.Port());
        std::string shown;
        try {
          client.Get(url, KeepFirstBytes(shown, 14));
          EXPECT_EQ(shown, PatternBytes(14));
        } catch (const EIdHTTPProtocolException& e) {
          EXPECT_EQ(e.ErrorCode(), 404);
          EXPECT_EQ(e.ErrorMessage(), PatternBytes(http::kMaxKeptErrorBody));
        }
        EXPECT_TRUE(client.Connected());
        try {
          wire::WholeBody(client, url);
          ADD_FAILURE() << "the next reply was taken as a success";
        } catch (const EIdHTTPProtocolException& e) {
          EXPECT_EQ(e.Message(), "HTTP/1.1 503 Next");
          EXPECT_EQ(e.ErrorMessage(), "next!");
        }
        EXPECT_EQ(server.ConnectionsAccepted(), 1u);
        if (!kernel) {
          EXPECT_EQ(client.BodyBytesDroppedBySystem(), 0u);
        }
        client.Disconnect();
        EXPECT_TRUE(server.WaitUntilDone(10000));
      }
    }
  }
}

}  // namespace
