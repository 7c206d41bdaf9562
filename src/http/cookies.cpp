#include "http/cookies.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include "core/ascii.h"
#include "http/limits.h"
#include "http/text_util.h"

using http::IEquals;
using http::Trim;

// The date of an "expires" attribute.

namespace {

bool IsDelimiter(unsigned char c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
         (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads minDigits..maxDigits digits at the front of token; the digits must be
// followed by the token's end or a non-digit. Advances pos past them.
bool ReadNumber(std::string_view token, std::size_t& pos, std::size_t minDigits,
                std::size_t maxDigits, int& value) {
  std::size_t n = 0;
  value = 0;
  while (pos + n < token.size() && IsDigit(token[pos + n])) {
    if (n == maxDigits) return false;
    value = value * 10 + (token[pos + n] - '0');
    ++n;
  }
  if (n < minDigits) return false;
  pos += n;
  return true;
}

bool ReadTime(std::string_view token, int& h, int& m, int& s) {
  std::size_t pos = 0;
  if (!ReadNumber(token, pos, 1, 2, h)) return false;
  if (pos >= token.size() || token[pos] != ':') return false;
  ++pos;
  if (!ReadNumber(token, pos, 1, 2, m)) return false;
  if (pos >= token.size() || token[pos] != ':') return false;
  ++pos;
  return ReadNumber(token, pos, 1, 2, s);
}

int MonthOf(std::string_view token) {
  static constexpr std::array<const char*, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};
  if (token.size() < 3) return 0;
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (http::IEquals(token.substr(0, 3), kMonths[i])) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeap(y)) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::optional<std::int64_t> ParseCookieDate(std::string_view text) {
  bool haveTime = false, haveDay = false, haveMonth = false, haveYear = false;
  int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;

  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsDelimiter(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t end = i;
    while (end < text.size() && !IsDelimiter(static_cast<unsigned char>(text[end]))) ++end;
    const std::string_view token = text.substr(i, end - i);
    i = end;
    if (token.empty()) continue;

    int h, m, s, value;
    std::size_t dayPos = 0, yearPos = 0;
    if (!haveTime && ReadTime(token, h, m, s)) {
      haveTime = true;
      hour = h, minute = m, second = s;
    } else if (!haveDay && ReadNumber(token, dayPos, 1, 2, value)) {
      haveDay = true;
      day = value;
    } else if (!haveMonth && MonthOf(token) != 0) {
      haveMonth = true;
      month = MonthOf(token);
    } else if (!haveYear && ReadNumber(token, yearPos, 2, 4, value)) {
      haveYear = true;
      year = value;
    }
  }
  if (!haveTime || !haveDay || !haveMonth || !haveYear) return std::nullopt;
  if (year >= 70 && year <= 99) year += 1900;
  if (year >= 0 && year <= 69) year += 2000;
  if (year < 1601 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  const std::int64_t days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

// The cookie rules and the store.

namespace {

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

// The store's key: a cookie replaces the one of the same name for the same domain.
std::string KeyOf(const Cookie& cookie) {
  return std::to_string(cookie.domain.size()) + ':' + cookie.domain + cookie.name;
}

bool ExpiredAt(const Cookie& cookie, std::int64_t now) {
  return cookie.expires && *cookie.expires <= now;
}

bool IsIPv4Literal(std::string_view host) {
  if (host.empty()) return false;
  return std::all_of(host.begin(), host.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

}  // namespace

std::string DefaultCookiePath(std::string_view uriPath) {
  if (uriPath.empty() || uriPath.front() != '/') return "/";
  const auto lastSlash = uriPath.rfind('/');
  if (lastSlash == 0) return "/";
  return std::string(uriPath.substr(0, lastSlash));
}

bool CookieDomainApplies(const std::string& domain, bool hostOnly, std::string_view host) {
  if (IEquals(domain, host)) return true;
  if (hostOnly || IsIPv4Literal(host) || host.size() <= domain.size()) return false;
  const std::string_view tail = host.substr(host.size() - domain.size());
  return host[host.size() - domain.size() - 1] == '.' && IEquals(tail, domain);
}

std::optional<Cookie> ParseSetCookie(std::string_view text, const CookieOrigin& origin,
                                     std::int64_t now) {
  if (text.size() > http::kMaxCookieBytes) return std::nullopt;
  const auto semicolon = text.find(';');
  const std::string_view pair = text.substr(0, semicolon);
  const auto equals = pair.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  Cookie cookie;
  cookie.name = std::string(Trim(pair.substr(0, equals)));
  cookie.value = std::string(Trim(pair.substr(equals + 1)));
  if (cookie.name.empty()) return std::nullopt;
  if (HasControlCharacter(cookie.name) || HasControlCharacter(cookie.value)) return std::nullopt;

  std::optional<std::int64_t> expires, maxAge;
  std::string domain, path;
  std::string_view rest =
      semicolon == std::string_view::npos ? std::string_view{} : text.substr(semicolon + 1);
  while (!rest.empty()) {
    const auto next = rest.find(';');
    const std::string_view attribute = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    const auto eq = attribute.find('=');
    const std::string_view name = Trim(attribute.substr(0, eq));
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : Trim(attribute.substr(eq + 1));
    if (IEquals(name, "expires")) {
      if (const auto date = ParseCookieDate(value)) expires = date;
    } else if (IEquals(name, "max-age")) {
      if (const auto seconds = http::ParseDecimal(value)) maxAge = seconds;
    } else if (IEquals(name, "domain")) {
      std::string_view d = value;
      if (!d.empty() && d.front() == '.') d.remove_prefix(1);
      domain = AsciiLower(d);
    } else if (IEquals(name, "path")) {
      path = std::string(value);
    } else if (IEquals(name, "secure")) {
      cookie.secure = true;
    }
  }

  if (maxAge) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    cookie.expires = *maxAge <= 0           ? std::numeric_limits<std::int64_t>::min()
                     : *maxAge > kMax - now ? kMax
                                            : now + *maxAge;
  } else {
    cookie.expires = expires;
  }

  if (domain.empty()) {
    cookie.domain = AsciiLower(origin.host);
    cookie.hostOnly = true;
  } else {
    if (!CookieDomainApplies(domain, false, origin.host)) return std::nullopt;
    cookie.domain = domain;
  }
  cookie.path = (path.empty() || path.front() != '/') ? DefaultCookiePath(origin.uriPath) : path;
  return cookie;
}

void CookieStore::Store(Cookie cookie, std::int64_t now) {
  const std::string key = KeyOf(cookie);
  const auto found = byKey_.find(key);
  if (ExpiredAt(cookie, now)) {
    if (found != byKey_.end()) Remove(found->second);
    return;
  }
  if (cookie.expires && (!firstExpiry_ || *cookie.expires < *firstExpiry_)) {
    firstExpiry_ = cookie.expires;
  }
  if (found != byKey_.end()) {
    found->second->cookie = std::move(cookie);
    Touch(found->second);
    return;
  }

  const std::string domain = cookie.domain;
  ++clock_;
  const Position at = byUse_.insert(byUse_.end(), Entry{std::move(cookie), clock_, clock_});
  byKey_.emplace(key, at);
  std::vector<Position>& ofDomain = byDomain_[domain];
  ofDomain.push_back(at);
  if (ofDomain.size() > http::kMaxCookiesPerDomain) EvictFromDomain(domain, now);
  if (byUse_.size() > http::kMaxCookies) DropExpired(now);  // expired ones first
  while (byUse_.size() > http::kMaxCookies) Remove(byUse_.begin());
}

void CookieStore::Touch(Position at) {
  at->used = ++clock_;
  byUse_.splice(byUse_.end(), byUse_, at);
}

void CookieStore::Remove(Position at) {
  byKey_.erase(KeyOf(at->cookie));
  const auto domain = byDomain_.find(at->cookie.domain);
  std::erase(domain->second, at);
  if (domain->second.empty()) byDomain_.erase(domain);
  byUse_.erase(at);
}

// One domain holds one cookie too many: an expired one goes, or else the least
// recently used.
void CookieStore::EvictFromDomain(const std::string& domain, std::int64_t now) {
  const std::vector<Position>& ofDomain = byDomain_.at(domain);
  Position victim = ofDomain.front();
  for (const Position at : ofDomain) {
    if (ExpiredAt(at->cookie, now)) {
      victim = at;
      break;
    }
    if (at->used < victim->used) victim = at;
  }
  Remove(victim);
}

void CookieStore::DropExpired(std::int64_t now) {
  if (!firstExpiry_ || *firstExpiry_ > now) return;
  firstExpiry_.reset();
  for (auto at = byUse_.begin(); at != byUse_.end();) {
    const auto next = std::next(at);
    const std::optional<std::int64_t>& expires = at->cookie.expires;
    if (ExpiredAt(at->cookie, now)) {
      Remove(at);
    } else if (expires && (!firstExpiry_ || *expires < *firstExpiry_)) {
      firstExpiry_ = expires;
    }
    at = next;
  }
}

std::vector<Cookie> CookieStore::Cookies() const {
  std::vector<const Entry*> entries;
  entries.reserve(byUse_.size());
  for (const Entry& e : byUse_) entries.push_back(&e);
  std::sort(entries.begin(), entries.end(),
            [](const Entry* a, const Entry* b) { return a->created < b->created; });
  std::vector<Cookie> out;
  out.reserve(entries.size());
  for (const Entry* e : entries) out.push_back(e->cookie);
  return out;
}

std::string CookieStore::CookieHeader(std::string_view host, std::string_view requestPath) {
  struct Selected {
    Position at;
    std::string lowerPath;
  };
  std::vector<Selected> selected;
  for (auto at = byUse_.begin(); at != byUse_.end(); ++at) {
    const Cookie& c = at->cookie;
    if (c.value.empty() || c.secure) continue;
    if (!CookieDomainApplies(c.domain, c.hostOnly, host)) continue;
    if (requestPath.substr(0, c.path.size()) != c.path) continue;
    selected.push_back({at, AsciiLower(c.path)});
  }
  std::sort(selected.begin(), selected.end(), [](const Selected& a, const Selected& b) {
    if (a.lowerPath != b.lowerPath) return a.lowerPath > b.lowerPath;
    return a.at->created < b.at->created;
  });
  std::string line;
  for (const Selected& s : selected) {
    if (!line.empty()) line += "; ";
    line += s.at->cookie.name + "=" + s.at->cookie.value;
    Touch(s.at);
  }
  return line;
}
