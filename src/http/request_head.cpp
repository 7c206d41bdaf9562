#include "http/request_head.h"

#include <string_view>
#include <utility>

std::string BuildRequestHead(const RequestHeadFields& f) {
  std::string head = "GET " + f.target + " HTTP/" + f.protocolVersion + "\r\n";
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
