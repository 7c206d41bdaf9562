#include "http/request.h"

#include <gtest/gtest.h>

#include "http/credentials.h"
#include "net/errors.h"

namespace {

struct SplitCase {
  const char* url;
  const char* scheme;
  const char* host;
  const char* port;
  const char* path;
  const char* document;
  const char* query;
  const char* target;
  const char* hostHeader;
};

TEST(SplitUrl, SplitsIntoPartsAsWritten) {
  const SplitCase cases[] = {
      {"http://TestHost.Example/testy/metoda2.txt", "http", "TestHost.Example", "", "/testy/",
       "metoda2.txt", "", "/testy/metoda2.txt", "TestHost.Example"},
      {"http://h:8080/a/b/c.txt?x=1&y=/z#frag", "http", "h", "8080", "/a/b/", "c.txt", "?x=1&y=/z",
       "/a/b/c.txt?x=1&y=/z", "h:8080"},
      {"http://h:80/x", "http", "h", "80", "/", "x", "", "/x", "h"},
      {"http://h:080/x", "http", "h", "080", "/", "x", "", "/x", "h:080"},
      {"http://h", "http", "h", "", "/", "", "", "/", "h"},
      {"http://h/dir/", "http", "h", "", "/dir/", "", "", "/dir/", "h"},
      {"http://h?q", "http", "h", "", "/", "", "?q", "/?q", "h"},
      {"http://h/a%20b/c d.txt#x?y", "http", "h", "", "/a%20b/", "c d.txt", "", "/a%20b/c d.txt",
       "h"},
      {"http://user:pw@h:81/f", "http", "h", "81", "/", "f", "", "/f", "h:81"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const UrlParts p = SplitUrl(c.url);
    EXPECT_EQ(p.scheme, c.scheme);
    EXPECT_EQ(p.host, c.host);
    EXPECT_EQ(p.port, c.port);
    EXPECT_EQ(p.path, c.path);
    EXPECT_EQ(p.document, c.document);
    EXPECT_EQ(p.query, c.query);
    EXPECT_EQ(p.Target(), c.target);
    EXPECT_EQ(HostHeaderValue(p), c.hostHeader);
  }
}

TEST(PortNumber, DefaultsTo80AndRejectsBadText) {
  EXPECT_EQ(PortNumber(SplitUrl("http://h/")), 80);
  EXPECT_EQ(PortNumber(SplitUrl("http://h:/")), 80);  // an empty port text names no port
  EXPECT_EQ(PortNumber(SplitUrl("http://h:65535/")), 65535);
  for (const char* url :
       {"http://h:0/", "http://h:65536/", "http://h:8x/", "http://h:99999999999999999999/"}) {
    SCOPED_TRACE(url);
    EXPECT_THROW(PortNumber(SplitUrl(url)), EIdException);
  }
}

RequestHeadFields FirstRunFields() {
  RequestHeadFields f;
  f.target = "/testy/metoda2.txt";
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
