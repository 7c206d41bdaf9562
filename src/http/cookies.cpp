#include "http/cookies.h"

#include <algorithm>
#include <limits>

#include "http/cookie_date.h"
#include "http/text_util.h"

using httptext::IEquals;
using httptext::Trim;

namespace {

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
  const auto semicolon = text.find(';');
  const std::string_view pair = text.substr(0, semicolon);
  const auto equals = pair.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  Cookie cookie;
  cookie.name = std::string(Trim(pair.substr(0, equals)));
  cookie.value = std::string(Trim(pair.substr(equals + 1)));
  if (cookie.name.empty()) return std::nullopt;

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

void CookieStore::Store(Cookie cookie) {
  for (Cookie& stored : cookies_) {
    if (stored.name == cookie.name && stored.domain == cookie.domain) {
      stored = std::move(cookie);
      return;
    }
  }
  cookies_.push_back(std::move(cookie));
}

void CookieStore::DropExpired(std::int64_t now) {
  std::erase_if(cookies_, [now](const Cookie& c) { return c.expires && *c.expires <= now; });
}

std::string CookieStore::CookieHeader(std::string_view host, std::string_view requestPath) const {
  std::vector<const Cookie*> selected;
  for (const Cookie& c : cookies_) {
    if (c.value.empty() || c.secure) continue;
    if (!CookieDomainApplies(c.domain, c.hostOnly, host)) continue;
    if (requestPath.substr(0, c.path.size()) != c.path) continue;
    selected.push_back(&c);
  }
  std::stable_sort(selected.begin(), selected.end(), [](const Cookie* a, const Cookie* b) {
    return httptext::ToLower(a->path) > httptext::ToLower(b->path);
  });
  std::string line;
  for (const Cookie* c : selected) {
    if (!line.empty()) line += "; ";
    line += c->name + "=" + c->value;
  }
  return line;
}
