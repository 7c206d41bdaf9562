#include "urldownload/proxy_answers.h"

#include <algorithm>

#include "core/ascii.h"

namespace urldownload {

namespace {

constexpr std::string_view kSchemeEnd = "://";

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

bool HasControlOrSpace(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == ' ' || IsControl(c); });
}

// The scheme libcurl is given for a proxy answer's scheme; empty for one it cannot take.
std::string_view CurlScheme(std::string_view scheme) {
  if (scheme == "http") return "http";
  if (scheme == "https") return "https";
  if (scheme == "socks" || scheme == "socks5" || scheme == "socks5h") return "socks5h";
  if (scheme == "socks4") return "socks4";
  if (scheme == "socks4a") return "socks4a";
  return {};
}

// The route an answer names, or nullopt when libcurl cannot take it.
std::optional<ProxyRoute> RouteOf(std::string_view answer) {
  if (answer.empty() || HasControlOrSpace(answer)) return std::nullopt;
  const std::size_t end = answer.find(kSchemeEnd);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string scheme = AsciiLower(answer.substr(0, end));
  const std::string_view rest = answer.substr(end + kSchemeEnd.size());
  if (scheme == "direct") return ProxyRoute{};
  const std::string_view curlScheme = CurlScheme(scheme);
  // A host must follow the scheme.
  if (curlScheme.empty() || rest.empty() || rest.front() == '/' || rest.front() == ':') {
    return std::nullopt;
  }
  return ProxyRoute{std::string(curlScheme) + std::string(kSchemeEnd) + std::string(rest)};
}

}  // namespace

std::vector<ProxyRoute> RoutesFromAnswers(const std::vector<std::string>& answers) {
  std::vector<ProxyRoute> routes;
  for (const std::string& answer : answers) {
    const std::optional<ProxyRoute> route = RouteOf(answer);
    if (route && std::find(routes.begin(), routes.end(), *route) == routes.end()) {
      routes.push_back(*route);
    }
  }
  if (routes.empty()) routes.push_back(ProxyRoute{});
  return routes;
}

std::optional<std::vector<std::string>> DecodeAnswers(std::string_view report) {
  std::vector<std::string> answers;
  std::size_t at = 0;
  while (at < report.size()) {
    const std::size_t end = report.find('\n', at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = report.substr(at, end - at);
    at = end + 1;
    if (line == ".") {
      if (at != report.size()) return std::nullopt;
      return answers;
    }
    answers.emplace_back(line);
  }
  return std::nullopt;
}

}  // namespace urldownload
