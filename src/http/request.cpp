#include "http/request.h"

#include <string_view>
#include <utility>

#include "http/text_util.h"
#include "net/errors.h"

UrlParts SplitUrl(std::string_view url) {
  UrlParts parts;
  if (const auto hash = url.find('#'); hash != std::string_view::npos) {
    url = url.substr(0, hash);
  }
  if (const auto sep = url.find("://"); sep != std::string_view::npos) {
    parts.scheme = std::string(url.substr(0, sep));
    url.remove_prefix(sep + 3);
  }

  // The authority runs up to the first "/" or "?".
  const auto authorityEnd = url.find_first_of("/?");
  std::string_view authority = url.substr(0, authorityEnd);
  url = authorityEnd == std::string_view::npos ? std::string_view{} : url.substr(authorityEnd);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);  // user information is never sent
  }
  if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    parts.port = std::string(authority.substr(colon + 1));
    authority = authority.substr(0, colon);
  }
  parts.host = std::string(authority);

  if (const auto question = url.find('?'); question != std::string_view::npos) {
    parts.query = std::string(url.substr(question));
    url = url.substr(0, question);
  }
  if (url.empty()) {
    parts.path.assign(1, '/');  // (assign: GCC 12 warns falsely on = "/" here)
    return parts;
  }
  const auto lastSlash = url.rfind('/');
  parts.path = std::string(url.substr(0, lastSlash + 1));
  parts.document = std::string(url.substr(lastSlash + 1));
  return parts;
}

std::string HostHeaderValue(const UrlParts& url) {
  if (url.port.empty() || url.port == "80") return url.host;
  return url.host + ":" + url.port;
}

int PortNumber(const UrlParts& url) {
  if (url.port.empty()) return 80;
  const auto value = http::ParseDecimal(url.port);
  if (!value || *value < 1 || *value > 65535) {
    throw EIdException("Invalid port number: " + url.port);
  }
  return static_cast<int>(*value);
}

std::string BuildRequestHead(const RequestHeadFields& f) {
  std::string head = "GET " + f.target + " HTTP/1.1\r\n";
  const std::pair<std::string_view, const std::string&> lines[] = {
      {"Content-Type", f.contentType},
      {"Host", f.host},
      {"Accept", f.accept},
      {"User-Agent", f.userAgent},
      {"Authorization", f.authorization},
      {"Proxy-Authorization", f.proxyAuthorization},
      {"Cookie", f.cookie},
  };
  for (const auto& [name, value] : lines) {
    if (value.empty()) continue;
    head += name;
    head += ": ";
    head += value;
    head += "\r\n";
  }
  head += "\r\n";
  return head;
}
