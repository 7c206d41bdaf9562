#include "http/request_head.h"

#include <gtest/gtest.h>

#include "http/credentials.h"

namespace {

RequestHeadFields FirstRunFields() {
  RequestHeadFields f;
  f.target = "/testy/metoda2.txt";
  f.protocolVersion = "1.1";
  f.contentType = "text/html";
  f.host = "TestHost.Example";
  f.accept = "text/html, */*";
  f.userAgent = "Mozilla/3.0 (compatible; Network Components Library)";
  return f;
}

TEST(RequestHead, FirstRunIsExactlyTheRequestLineFourHeadersAndAnEmptyLine) {
  EXPECT_EQ(BuildRequestHead(FirstRunFields()),
            "GET /testy/metoda2.txt HTTP/1.1\r\n"
            "Content-Type: text/html\r\n"
            "Host: TestHost.Example\r\n"
            "Accept: text/html, */*\r\n"
            "User-Agent: Mozilla/3.0 (compatible; Network Components Library)\r\n"
            "\r\n");
}

TEST(RequestHead, CredentialsComeAfterUserAgentAndCookieLast) {
  RequestHeadFields f = FirstRunFields();
  f.authorization = BasicCredential("", "");
  f.proxyAuthorization = BasicCredential("", "");
  f.cookie = "a=1; b=2";
  EXPECT_EQ(BuildRequestHead(f),
            "GET /testy/metoda2.txt HTTP/1.1\r\n"
            "Content-Type: text/html\r\n"
            "Host: TestHost.Example\r\n"
            "Accept: text/html, */*\r\n"
            "User-Agent: Mozilla/3.0 (compatible; Network Components Library)\r\n"
            "Authorization: Basic Og==\r\n"
            "Proxy-Authorization: Basic Og==\r\n"
            "Cookie: a=1; b=2\r\n"
            "\r\n");
}

TEST(RequestHead, EmptyFieldsAddNoLine) {
  RequestHeadFields f;
  f.target = "/";
  f.protocolVersion = "1.1";
  f.host = "h";
  f.cookie = "c=3";
  EXPECT_EQ(BuildRequestHead(f), "GET / HTTP/1.1\r\nHost: h\r\nCookie: c=3\r\n\r\n");
}

TEST(Credentials, BasicTextIsBase64OfUserColonPassword) {
  EXPECT_EQ(BasicCredential("", ""), "Basic Og==");
  EXPECT_EQ(BasicCredential("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  EXPECT_EQ(BasicCredential("ab", ""), "Basic YWI6");
}

TEST(Credentials, ChallengesFillSlotsOnlyForBasic) {
  struct Case {
    int status;
    std::vector<std::string> www, proxy;
    bool request, proxySlot;
  };
  const Case cases[] = {
      {401, {"Basic realm=\"x\""}, {}, true, false},
      {401, {"Digest realm=\"x\"", "bAsIc"}, {}, true, false},
      {401, {"Digest realm=\"x\""}, {}, false, false},
      {401, {"Basicx realm=\"x\""}, {}, false, false},
      {401, {}, {"Basic"}, false, false},
      {403, {"Basic realm=\"x\""}, {}, false, false},
      {407, {}, {"Basic realm=\"p\"", "Digest"}, false, true},
      {407, {}, {"Digest", "Basic realm=\"p\""}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    CredentialSlots slots;
    TakeChallenge(slots, c.status, c.www, c.proxy);
    EXPECT_EQ(slots.request, c.request ? "Basic Og==" : "");
    EXPECT_EQ(slots.proxy, c.proxySlot ? "Basic Og==" : "");
  }
  CredentialSlots filled;
  TakeChallenge(filled, 401, {"Basic"}, {});
  TakeChallenge(filled, 401, {"Digest"}, {});
  EXPECT_EQ(filled.request, "Basic Og==");  // a filled slot never empties
}

}  // namespace
