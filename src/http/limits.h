#pragma once

#include <cstddef>

// Every bound the HTTP layer sets on what a server may make it wait for or keep, in
// one place. A hostile or broken server meets one of these instead of freezing the
// window or filling memory.
namespace http {

// A status line, header line or chunk-size line holds at most this many bytes before
// its line feed (a carriage return before it counted); a longer one ends the exchange
// with "Max line length exceeded." instead of being split.
inline constexpr std::size_t kMaxLineLength = 16384;

// The status line and header lines of one exchange, interim 100 replies and
// continuation lines included, each line counted with two bytes for its line break.
inline constexpr std::size_t kMaxHeaderBlockBytes = 256 * 1024;

// A whole exchange (resolve, connect, request, reply, body) ends with "Read Timeout"
// once it has run this long, however the server keeps it going.
inline constexpr int kExchangeTimeoutMs = 120000;

// The one wait bound that the client sets itself: reading a failing reply's body.
inline constexpr int kErrorBodyReadTimeoutMs = 2000;

// A failing reply's body is read whole, but the protocol error keeps at most this
// many of its first bytes: a server must not be able to make an error message hold
// gigabytes.
inline constexpr std::size_t kMaxKeptErrorBody = 1024 * 1024;

// The cookie store: a cookie whose Set-Cookie text (name, value and attributes)
// is longer is ignored; at most so many cookies per domain and in all.
inline constexpr std::size_t kMaxCookieBytes = 4096;
inline constexpr std::size_t kMaxCookiesPerDomain = 50;
inline constexpr std::size_t kMaxCookies = 3000;

}  // namespace http
