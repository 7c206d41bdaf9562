#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The system proxy resolver's answers for a URL, how they travel from the look-up's
// helper (proxy_lookup_helper.c) to the program (proxy_lookup_posix.h), and
// what they make of a download with libcurl. No I/O here.

namespace urldownload {

// One way to the server, in the resolver's order.
struct ProxyRoute {
  // The proxy, as libcurl takes it (its scheme says which kind): http://, https://,
  // socks4://, socks4a:// or socks5h://. Empty where the resolver names no proxy
  // (direct://): libcurl then reads the environment's proxy variables, as it does
  // where there is no resolver at all.
  std::string proxy;

  bool operator==(const ProxyRoute&) const = default;
};

// The ways to try, in the resolver's order, from its answers ("http://host:port",
// "socks5://host:port", "direct://", ...). An answer libcurl cannot take (another
// scheme, no host, a space or control character) is left out, and so is one that
// repeats an earlier way. SOCKS without a version (socks://) and SOCKS 5 let the proxy
// resolve the server's name (socks5h://): a network reached only through a proxy may
// resolve no outside names. Never empty: with no usable answer there is one way, with
// no proxy of the resolver's.
std::vector<ProxyRoute> RoutesFromAnswers(const std::vector<std::string>& answers);

// The answers of the helper's report: one answer a line, each ending with "\n", then a
// line "." that closes a complete list (the helper leaves out an answer that is empty,
// is "." or holds a control character: none can be a proxy's address). nullopt when
// the report is not complete (cut short, or anything after its closing line).
std::optional<std::vector<std::string>> DecodeAnswers(std::string_view report);

}  // namespace urldownload
