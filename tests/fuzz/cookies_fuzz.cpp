// Cookies and cookie dates. Input lines (ending at LF): the request's host, the
// request's path with its document ("/testy/metoda2.txt"), the clock as seconds since
// 1970, then Set-Cookie values. Every value is parsed and stored, expired cookies are
// dropped, and the Cookie line for the request is built. The clock's own date, written
// in each form servers use, must read back as the clock. The store keeps to its bounds
// and no control character reaches the Cookie line.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/ascii.h"
#include "fuzz_support.h"
#include "http/cookies.h"
#include "http/limits.h"
#include "http/text_util.h"

namespace {

using fuzzsupport::Fail;
using fuzzsupport::NextLine;

// The clock never reads before 1970 nor after the year 9999.
constexpr std::int64_t kLatestClock = 253402300799;  // 9999-12-31 23:59:59
// 1601-01-01, the earliest date a cookie may carry.
constexpr std::int64_t kEarliestDate = -11644473600;

void CheckDateRoundTrip(std::int64_t now) {
  const std::time_t t = static_cast<std::time_t>(now);
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) Fail("gmtime_r failed");
  const int year = tm.tm_year + 1900;
  char text[64];
  const struct {
    const char* form;
    bool twoDigitYear;
  } forms[] = {{"%a, %d %b %Y %H:%M:%S GMT", false},
               {"%A, %d-%b-%y %H:%M:%S GMT", true},
               {"%a %b %e %H:%M:%S %Y", false}};
  for (const auto& [form, twoDigitYear] : forms) {
    if (twoDigitYear && (year < 1970 || year > 2069)) continue;
    if (std::strftime(text, sizeof text, form, &tm) == 0) Fail("strftime failed");
    const auto read = ParseCookieDate(text);
    if (!read || *read != now) {
      std::fprintf(stderr, "date \"%s\" of %lld\n", text, static_cast<long long>(now));
      Fail("a date does not read back as itself");
    }
  }
}

// A byte that may not stand in a cookie's name or value: it could break the Cookie
// line it goes back in.
bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

bool HoldsControl(std::string_view s) {
  for (const char c : s) {
    if (IsControl(c)) return true;
  }
  return false;
}

void CheckParsedCookie(const Cookie& cookie, const CookieOrigin& origin, std::string_view text) {
  if (cookie.name.empty()) Fail("a cookie without a name");
  if (text.size() > http::kMaxCookieBytes) Fail("a cookie longer than the bound");
  if (HoldsControl(cookie.name) || HoldsControl(cookie.value)) {
    Fail("a cookie with a control character");
  }
  if (AsciiLower(cookie.domain) != cookie.domain) Fail("a domain not in lower case");
  if (cookie.path.empty() || cookie.path.front() != '/') Fail("a path not starting with /");
  if (!CookieDomainApplies(cookie.domain, cookie.hostOnly, origin.host)) {
    Fail("a cookie that does not apply to the host that set it");
  }
}

bool Applies(const Cookie& c, std::string_view host, std::string_view requestPath) {
  return !c.value.empty() && !c.secure && CookieDomainApplies(c.domain, c.hostOnly, host) &&
         requestPath.substr(0, c.path.size()) == c.path;
}

void CheckCookieHeader(CookieStore& store, std::string_view host, std::string_view requestPath) {
  const std::string line = store.CookieHeader(host, requestPath);
  if (HoldsControl(line)) Fail("a control character in the Cookie line");
  std::vector<std::string> pairs;
  for (const Cookie& c : store.Cookies()) {
    if (Applies(c, host, requestPath)) pairs.push_back(c.name + "=" + c.value);
  }
  std::size_t count = 0;
  std::string_view rest = line;
  while (!rest.empty()) {
    const auto sep = rest.find("; ");
    const std::string_view pair = rest.substr(0, sep);
    rest = sep == std::string_view::npos ? std::string_view{} : rest.substr(sep + 2);
    bool known = false;
    for (const auto& p : pairs) known = known || p == pair;
    if (!known) Fail("the Cookie line holds a cookie that does not apply");
    ++count;
  }
  if (count != pairs.size()) Fail("the Cookie line misses cookies that apply");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CookieOrigin origin;
  origin.host = std::string(NextLine(text));
  origin.uriPath = std::string(NextLine(text));
  const std::string_view clock = NextLine(text);
  std::int64_t now = 0;
  const auto [end, error] = std::from_chars(clock.data(), clock.data() + clock.size(), now);
  if (error != std::errc() || end != clock.data() + clock.size() || now < 0 || now > kLatestClock) {
    return 0;
  }
  CheckDateRoundTrip(now);

  CookieStore store;
  std::size_t stored = 0;
  while (!text.empty()) {
    const std::string_view value = NextLine(text);
    if (const auto date = ParseCookieDate(value)) {
      if (*date < kEarliestDate || *date > kLatestClock) Fail("a date outside 1601-9999");
    }
    if (auto cookie = ParseSetCookie(value, origin, now)) {
      CheckParsedCookie(*cookie, origin, value);
      store.Store(std::move(*cookie), now);
      ++stored;
    }
  }
  const std::vector<Cookie> cookies = store.Cookies();
  if (cookies.size() > stored) Fail("more cookies than were stored");
  if (cookies.size() != store.Size() || cookies.size() > http::kMaxCookies) {
    Fail("the store's size is wrong or beyond its bound");
  }
  std::map<std::string, std::size_t> perDomain;
  for (const Cookie& c : cookies) {
    if (++perDomain[c.domain] > http::kMaxCookiesPerDomain) {
      Fail("more cookies of one domain than the bound");
    }
  }
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    for (std::size_t j = i + 1; j < cookies.size(); ++j) {
      if (cookies[i].name == cookies[j].name && cookies[i].domain == cookies[j].domain &&
          cookies[i].path == cookies[j].path) {
        Fail("one cookie stored twice");
      }
    }
  }

  const std::string_view uriPath = origin.uriPath;
  const std::string_view requestPath = uriPath.substr(0, uriPath.rfind('/') + 1);
  CheckCookieHeader(store, origin.host, requestPath);
  store.DropExpired(now);
  for (const Cookie& c : store.Cookies()) {
    if (c.expires && *c.expires <= now) Fail("an expired cookie was kept");
  }
  CheckCookieHeader(store, origin.host, requestPath);
  return 0;
}
