#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One cookie as the client keeps it.
struct Cookie {
  std::string name;
  std::string value;
  std::string domain;     // lower case, without a leading "."
  bool hostOnly = false;  // no "domain" attribute: sent to exactly the setting host
  std::string path;
  bool secure = false;
  std::optional<std::int64_t> expires;  // seconds since 1970 (UTC); none: until the program ends
};

// What a cookie is set on: the request's host and its path with the document
// ("/testy/metoda2.txt").
struct CookieOrigin {
  std::string host;
  std::string uriPath;
};

// The path a cookie without a usable "path" attribute receives: the directory of
// the request path without its last "/" ("/testy/metoda2.txt" -> "/testy"), or "/".
std::string DefaultCookiePath(std::string_view uriPath);

// Reads one Set-Cookie / Set-Cookie2 value: name and value from the text before the
// first ";", then the attributes "path", "domain", "expires", "max-age" and the flag
// "secure" (names without regard to case; others ignored). "max-age" wins over
// "expires"; a "max-age" of 0 or less means already expired. Returns nullopt for a
// cookie without "=" or with an empty name, and for one whose domain does not fit
// the origin's host.
std::optional<Cookie> ParseSetCookie(std::string_view text, const CookieOrigin& origin,
                                     std::int64_t now);

// Whether a cookie for domain (lower case, hostOnly as above) may go to host.
bool CookieDomainApplies(const std::string& domain, bool hostOnly, std::string_view host);

// The client's cookie jar, kept in memory for its lifetime.
class CookieStore {
 public:
  // Stores the cookie, replacing one of the same name for the same domain.
  void Store(Cookie cookie);
  // Drops every cookie whose expiry is at or before now.
  void DropExpired(std::int64_t now);
  // The value of the "Cookie" line for a request to host with the given path
  // (the URL's directory, "/testy/"): every stored cookie whose domain applies,
  // whose path is a prefix of requestPath, that is not secure and whose value is not
  // empty, as name=value joined by "; ", longest paths first (descending order of
  // the paths without regard to case; equal paths keep the order of storing).
  // Empty when no cookie is selected.
  std::string CookieHeader(std::string_view host, std::string_view requestPath) const;

  const std::vector<Cookie>& Cookies() const { return cookies_; }

 private:
  std::vector<Cookie> cookies_;
};
