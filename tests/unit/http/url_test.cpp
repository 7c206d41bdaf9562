#include "http/url.h"

#include <gtest/gtest.h>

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

}  // namespace
