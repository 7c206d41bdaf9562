#include "http/cookies.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kNow = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
const CookieOrigin kOrigin{"Www.Test.Example", "/testy/metoda2.txt"};

TEST(CookieDate, ReadsTheCommonFormsAndRejectsTheRest) {
  const std::pair<const char*, std::int64_t> good[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},  {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
      {"Sun Nov  6 08:49:37 1994", 784111777},       {"Thu, 01-Jan-1970 00:00:00 GMT", 0},
      {"Wed, 29 Feb 2012 23:59:59 GMT", 1330559999}, {"Fri, 01 Jan 2038 00:00:01 GMT", 2145916801},
  };
  for (const auto& [text, seconds] : good) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseCookieDate(text), seconds);
  }
  for (const char* text : {"", "tomorrow", "Sun, 06 Nov 1994", "Sun, 30 Feb 1994 08:49:37 GMT",
                           "Sun, 06 Nov 1994 24:00:00 GMT", "Sun, 06 Xyz 1994 08:49:37 GMT",
                           "Sun, 06 Nov 1600 08:49:37 GMT"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseCookieDate(text).has_value());
  }
}

TEST(SetCookie, NameValueAndAttributes) {
  const auto c = ParseSetCookie(
      " sid = a b ; Path=/testy/; DOMAIN=.test.example; secure; Expires=Sun, 06 Nov 1994 "
      "08:49:37 GMT; other=1",
      kOrigin, kNow);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "sid");
  EXPECT_EQ(c->value, "a b");
  EXPECT_EQ(c->path, "/testy/");
  EXPECT_EQ(c->domain, "test.example");
  EXPECT_FALSE(c->hostOnly);
  EXPECT_TRUE(c->secure);
  EXPECT_EQ(c->expires, 784111777);
}

TEST(SetCookie, DefaultsAndRejections) {
  const auto plain = ParseSetCookie("a=1", kOrigin, kNow);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->domain, "www.test.example");
  EXPECT_TRUE(plain->hostOnly);
  EXPECT_EQ(plain->path, "/testy");  // the request's directory: sent back to /testy/
  EXPECT_FALSE(plain->expires.has_value());
  EXPECT_EQ(ParseSetCookie("a=1; path=relative", kOrigin, kNow)->path, "/testy");
  EXPECT_EQ(ParseSetCookie("a=", kOrigin, kNow)->value, "");

  EXPECT_FALSE(ParseSetCookie("novalue", kOrigin, kNow));
  EXPECT_FALSE(ParseSetCookie("=x", kOrigin, kNow));
  EXPECT_FALSE(ParseSetCookie("a=1; domain=other.example", kOrigin, kNow));
  EXPECT_FALSE(ParseSetCookie("a=1; domain=st.example", kOrigin, kNow));
  EXPECT_TRUE(ParseSetCookie("a=1; domain=WWW.TEST.EXAMPLE", kOrigin, kNow));
  EXPECT_FALSE(ParseSetCookie("a=1; domain=0.0.1", {"127.0.0.1", "/"}, kNow));
}

TEST(SetCookie, MaxAgeWinsOverExpires) {
  const char* future = "Fri, 01 Jan 2038 00:00:01 GMT";
  const char* past = "Sun, 06 Nov 1994 08:49:37 GMT";
  EXPECT_EQ(ParseSetCookie(std::string("a=1; max-age=60; expires=") + past, kOrigin, kNow)->expires,
            kNow + 60);
  EXPECT_EQ(ParseSetCookie(std::string("a=1; expires=") + future + "; Max-Age=60", kOrigin, kNow)
                ->expires,
            kNow + 60);
  EXPECT_LE(*ParseSetCookie(std::string("a=1; expires=") + future + "; max-age=0", kOrigin, kNow)
                 ->expires,
            kNow);
  EXPECT_EQ(ParseSetCookie("a=1; max-age=soon", kOrigin, kNow)->expires, std::nullopt);
}

std::string HeaderAfter(std::initializer_list<const char*> setCookies,
                        const CookieOrigin& origin = kOrigin, std::int64_t later = kNow) {
  CookieStore store;
  for (const char* text : setCookies) {
    if (auto c = ParseSetCookie(text, origin, kNow)) store.Store(*c, kNow);
  }
  store.DropExpired(later);
  return store.CookieHeader("www.test.example", "/testy/");
}

TEST(CookieStore, SelectsOrdersAndReplaces) {
  struct Case {
    std::initializer_list<const char*> set;
    const char* header;
  };
  const Case cases[] = {
      {{"a=1; path=/"}, "a=1"},
      {{"root=1; path=/", "deep=2; path=/testy/"}, "deep=2; root=1"},
      {{"x=1; path=/", "y=2; path=/TESTY/X", "z=3; path=/testy"}, "z=3; x=1"},
      {{"s=1; path=/; secure", "v=; path=/", "t=2; path=/"}, "t=2"},
      {{"a=1; path=/", "a=2; path=/testy/"}, "a=2"},
      {{"a=1; path=/", "b=1; path=/", "a=3; path=/"}, "a=3; b=1"},
      {{"far=1; path=/other/", "doc=1; path=/testy/metoda2.txt"}, ""},
      {{"noPath=1"}, "noPath=1"},
      {{"dom=1; domain=test.example; path=/"}, "dom=1"},
      {{"gone=1; max-age=0", "old=1; expires=Sun, 06 Nov 1994 08:49:37 GMT", "kept=1"}, "kept=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(HeaderAfter(c.set), c.header);
  }
}

TEST(CookieStore, DomainAndExpiryAtSelection) {
  // A host-only cookie of a parent domain does not go to a subdomain; a domain cookie does.
  CookieStore store;
  store.Store(*ParseSetCookie("host=1; path=/", {"test.example", "/"}, kNow), kNow);
  store.Store(*ParseSetCookie("dom=1; domain=test.example; path=/", {"test.example", "/"}, kNow),
              kNow);
  EXPECT_EQ(store.CookieHeader("www.test.example", "/testy/"), "dom=1");
  EXPECT_EQ(store.CookieHeader("TEST.example", "/testy/"), "host=1; dom=1");
  EXPECT_EQ(store.CookieHeader("nottest.example", "/testy/"), "");

  EXPECT_EQ(HeaderAfter({"short=1; max-age=10; path=/"}, kOrigin, kNow + 9), "short=1");
  EXPECT_EQ(HeaderAfter({"short=1; max-age=10; path=/"}, kOrigin, kNow + 10), "");
}

}  // namespace

namespace {

TEST(SetCookie, OversizedOrControlCharactersAreIgnored) {
  // Name, value and attributes together: 4096 bytes pass, one more does not.
  const std::string attributes = "; path=/";
  const std::string fits = "a=" + std::string(4096 - 2 - attributes.size(), 'v') + attributes;
  EXPECT_TRUE(ParseSetCookie(fits, kOrigin, kNow));
  EXPECT_FALSE(ParseSetCookie(fits + "x", kOrigin, kNow));

  for (const std::string& text :
       {std::string("a=v\rX-Injected: yes"), std::string("a=v\nb"), std::string("a=v\0w", 5),
        std::string("a\x01=v"), std::string("a=v\x1f"), std::string("a=\x7f")}) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_FALSE(ParseSetCookie(text, kOrigin, kNow));
  }
  EXPECT_EQ(ParseSetCookie("a=x\ty; path=/", kOrigin, kNow)->value, "x\ty");
  // Bytes above 0x7F are no control characters.
  EXPECT_TRUE(ParseSetCookie("a=\xc3\xa9", kOrigin, kNow));
}

Cookie Named(const std::string& name, const std::string& domain = "test.example",
             std::optional<std::int64_t> expires = std::nullopt, const std::string& path = "/") {
  Cookie c;
  c.name = name;
  c.value = "1";
  c.domain = domain;
  c.path = path;
  c.expires = expires;
  return c;
}

bool Holds(const CookieStore& store, const std::string& name) {
  for (const Cookie& c : store.Cookies()) {
    if (c.name == name) return true;
  }
  return false;
}

TEST(CookieStoreBounds, OneDomainKeepsItsFiftyMostRecentlyUsed) {
  CookieStore store;
  store.Store(Named("c0"), kNow);
  for (int i = 1; i < 50; ++i) {
    store.Store(Named("c" + std::to_string(i), "test.example", std::nullopt, "/b/"), kNow);
  }
  // c0 is used (sent) and c1 replaced: c2 is now the least recently used.
  EXPECT_EQ(store.CookieHeader("test.example", "/"), "c0=1");
  store.Store(Named("c1"), kNow);
  store.Store(Named("new"), kNow);
  EXPECT_EQ(store.Size(), 50u);
  EXPECT_FALSE(Holds(store, "c2"));
  EXPECT_TRUE(Holds(store, "c0"));
  EXPECT_TRUE(Holds(store, "c1"));
  EXPECT_TRUE(Holds(store, "new"));
  // Another domain has its own fifty.
  store.Store(Named("c0", "other.example"), kNow);
  EXPECT_EQ(store.Size(), 51u);
}

TEST(CookieStoreBounds, ExpiredCookiesGoBeforeAnyOther) {
  CookieStore store;
  store.Store(Named("short", "test.example", kNow + 10), kNow);
  for (int i = 0; i < 49; ++i) store.Store(Named("c" + std::to_string(i)), kNow);
  store.Store(Named("c0"), kNow + 20);  // c1 is the least recently used of the living
  store.Store(Named("new"), kNow + 20);
  EXPECT_EQ(store.Size(), 50u);
  EXPECT_FALSE(Holds(store, "short"));
  EXPECT_TRUE(Holds(store, "c1"));

  // The same over the whole store: 60 domains of 50, then one more cookie.
  CookieStore all;
  all.Store(Named("short", "d0.example", kNow + 10), kNow);
  for (int d = 0; d < 60; ++d) {
    for (int i = 0; i < 50; ++i) {
      if (d == 0 && i == 0) continue;
      all.Store(Named("c" + std::to_string(i), "d" + std::to_string(d) + ".example"), kNow);
    }
  }
  EXPECT_EQ(all.Size(), 3000u);
  all.Store(Named("new", "d60.example"), kNow + 20);
  EXPECT_EQ(all.Size(), 3000u);
  EXPECT_FALSE(Holds(all, "short"));
  // Without expired cookies the least recently used goes: d1's c0, once d0's cookies
  // (stored before it) have been sent.
  all.CookieHeader("d0.example", "/");
  all.Store(Named("newer", "d61.example"), kNow + 20);
  EXPECT_EQ(all.Size(), 3000u);
  EXPECT_EQ(all.CookieHeader("d0.example", "/").substr(0, 5), "c1=1;");
  EXPECT_EQ(all.CookieHeader("d1.example", "/").substr(0, 5), "c1=1;");
}

TEST(CookieStoreBounds, AnExpiredCookieRemovesTheOneItReplacesAndIsNotKept) {
  CookieStore store;
  store.Store(Named("a"), kNow);
  store.Store(Named("a", "test.example", kNow), kNow);
  EXPECT_EQ(store.Size(), 0u);
  EXPECT_EQ(store.CookieHeader("test.example", "/"), "");
}

}  // namespace
