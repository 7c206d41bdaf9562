#include "http/cookies.h"

#include <algorithm>
#include <limits>

#include "http/cookie_date.h"
#include "http/limits.h"
#include "http/text_util.h"

using httptext::IEquals;
using httptext::Trim;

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
  if (text.size() > httplimits::kMaxCookieBytes) return std::nullopt;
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
      if (const auto seconds = httptext::ParseDecimal(value)) maxAge = seconds;
    } else if (IEquals(name, "domain")) {
      std::string_view d = value;
      if (!d.empty() && d.front() == '.') d.remove_prefix(1);
      domain = httptext::ToLower(d);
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
    cookie.domain = httptext::ToLower(origin.host);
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
  if (ofDomain.size() > httplimits::kMaxCookiesPerDomain) EvictFromDomain(domain, now);
  if (byUse_.size() > httplimits::kMaxCookies) DropExpired(now);  // expired ones first
  while (byUse_.size() > httplimits::kMaxCookies) Remove(byUse_.begin());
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
    selected.push_back({at, httptext::ToLower(c.path)});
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
