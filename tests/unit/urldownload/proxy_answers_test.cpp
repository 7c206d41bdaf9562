// The system proxy resolver's answers: which ways to the server they give libcurl, and
// their report from the look-up's helper.

#include "urldownload/proxy_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using urldownload::DecodeAnswers;
using urldownload::ProxyRoute;
using urldownload::RoutesFromAnswers;

struct RoutesCase {
  const char* name;
  std::vector<std::string> answers;
  std::vector<std::string> proxies;  // the routes' proxies; "" for none
};

class RoutesTest : public testing::TestWithParam<RoutesCase> {};

TEST_P(RoutesTest, GivesTheUsableWaysInTheResolversOrder) {
  const RoutesCase& c = GetParam();
  std::vector<std::string> proxies;
  for (const ProxyRoute& route : RoutesFromAnswers(c.answers)) proxies.push_back(route.proxy);
  EXPECT_EQ(proxies, c.proxies);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RoutesTest,
    testing::Values(
        RoutesCase{"ManualProxy", {"http://127.0.0.1:3128"}, {"http://127.0.0.1:3128"}},
        RoutesCase{"Direct", {"direct://"}, {""}},
        // No answer, or none libcurl can take: as without a resolver.
        RoutesCase{"NoAnswer", {}, {""}},
        RoutesCase{"NothingUsable", {"ftp://proxy:21", "wpad://", "pac+http://h/p.pac"}, {""}},
        // A script's "PROXY p; DIRECT": the proxy, then straight.
        RoutesCase{"ProxyThenDirect",
                   {"http://proxy.example:8080", "direct://"},
                   {"http://proxy.example:8080", ""}},
        RoutesCase{"DirectThenProxy", {"direct://", "http://p:1"}, {"", "http://p:1"}},
        RoutesCase{"UnusableSkipped",
                   {"gopher://x:70", "http://", "http:///path", "http://:3128", "http://p:1"},
                   {"http://p:1"}},
        RoutesCase{
            "Repeats", {"http://p:1", "direct://", "http://p:1", "direct://"}, {"http://p:1", ""}},
        RoutesCase{"SchemeInAnyCase", {"HTTP://p:1", "Direct://"}, {"http://p:1", ""}},
        RoutesCase{"HttpsProxy", {"https://p:443"}, {"https://p:443"}},
        RoutesCase{"CredentialsKept", {"http://user:pw@p:1"}, {"http://user:pw@p:1"}},
        // SOCKS: where libcurl takes it; version 5 (and unversioned) resolves at the proxy.
        RoutesCase{"Socks",
                   {"socks://s:1080", "socks5://s:1081", "socks4://s:1082", "socks4a://s:1083",
                    "socks5h://s:1084"},
                   {"socks5h://s:1080", "socks5h://s:1081", "socks4://s:1082", "socks4a://s:1083",
                    "socks5h://s:1084"}},
        RoutesCase{
            "SocksAndSocks5AreOneWay", {"socks://s:1080", "socks5://s:1080"}, {"socks5h://s:1080"}},
        RoutesCase{"NotAUrl", {"proxy:3128", "", "http://p :1", "http://p\r\n:1"}, {""}}),
    [](const testing::TestParamInfo<RoutesCase>& info) { return info.param.name; });

TEST(ProxyReportTest, ACompleteReportGivesItsAnswersInOrder) {
  const struct {
    const char* report;
    std::vector<std::string> answers;
  } cases[] = {
      {".\n", {}},
      {"direct://\n.\n", {"direct://"}},
      {"http://p:1\nsocks5://s:2\ndirect://\n.\n", {"http://p:1", "socks5://s:2", "direct://"}},
      // A line is an answer as it stands; which of them are ways is RoutesFromAnswers'.
      {"http://p:1\r\n\n.\n", {"http://p:1\r", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeAnswers(c.report), c.answers) << c.report;
  }
}

TEST(ProxyReportTest, OnlyACompleteReportCounts) {
  for (const char* report : {"", "http://p:1\n", "http://p:1", "http://p:1\n.", ".\nextra",
                             ".\n.\n", "http://p:1\n.\nhttp://q:2\n.\n", ".", "\n"}) {
    EXPECT_EQ(DecodeAnswers(report), std::nullopt) << report;
  }
}

}  // namespace
