#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Reads the date of a cookie's "expires" attribute in the forgiving way browsers
// do: tokens in any order, finding a time (h:m:s), a day of month, a month name and
// a year. Accepts the forms servers send ("Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"). Returns seconds
// since 1970-01-01 00:00:00 UTC, or nullopt for text that is no such date.
std::optional<std::int64_t> ParseCookieDate(std::string_view text);

// Reads one Set-Cookie / Set-Cookie2 value: name and value from the text before the
// first ";", then the attributes "path", "domain", "expires", "max-age" and the flag
// "secure" (names without regard to case; others ignored). "max-age" wins over
// "expires"; a "max-age" of 0 or less means already expired. Returns nullopt for a
// cookie without "=" or with an empty name, for one whose domain does not fit the
// origin's host, for one whose text is longer than http::kMaxCookieBytes and
// for one whose name or value holds a control character (0x00-0x1F except the tab,
// or 0x7F): such a cookie could not go back in a Cookie line as it came.
std::optional<Cookie> ParseSetCookie(std::string_view text, const CookieOrigin& origin,
                                     std::int64_t now);

// Whether a cookie for domain (lower case, hostOnly as above) may go to host.
bool CookieDomainApplies(const std::string& domain, bool hostOnly, std::string_view host);

// The client's cookie jar, kept in memory for its lifetime. It holds at most
// http::kMaxCookiesPerDomain cookies of one domain and http::kMaxCookies
// in all; beyond either bound it evicts expired cookies first, then the least
// recently used (stored, replaced or sent). Storing costs constant time on average.
class CookieStore {
 public:
  // Stores the cookie, replacing one of the same name for the same domain; the
  // replacement keeps the earlier cookie's place in the order of creation. A cookie
  // already expired at now is not stored, but still removes the one it replaces.
  void Store(Cookie cookie, std::int64_t now);
  // Drops every cookie whose expiry is at or before now.
  void DropExpired(std::int64_t now);
  // The value of the "Cookie" line for a request to host with the given path
  // (the URL's directory, "/testy/"): every stored cookie whose domain applies,
  // whose path is a prefix of requestPath, that is not secure and whose value is not
  // empty, as name=value joined by "; ", longest paths first (descending order of
  // the paths without regard to case; equal paths in the order of creation).
  // Empty when no cookie is selected. The selected cookies count as used.
  std::string CookieHeader(std::string_view host, std::string_view requestPath);

  // The stored cookies in the order of creation.
  std::vector<Cookie> Cookies() const;
  std::size_t Size() const { return byUse_.size(); }

 private:
  struct Entry {
    Cookie cookie;
    std::uint64_t created;  // order of creation, kept by a replacement
    std::uint64_t used;     // order of the last store, replacement or sending
  };
  using Position = std::list<Entry>::iterator;

  void Touch(Position at);
  void Remove(Position at);
  void EvictFromDomain(const std::string& domain, std::int64_t now);

  std::list<Entry> byUse_;                           // least recently used first
  std::unordered_map<std::string, Position> byKey_;  // by name and domain
  std::unordered_map<std::string, std::vector<Position>> byDomain_;
  std::uint64_t clock_ = 0;
  // No cookie expires before this instant (it may lie earlier than the true first
  // expiry after removals): a search for expired cookies before it finds none.
  std::optional<std::int64_t> firstExpiry_;
};
