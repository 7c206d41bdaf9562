// The URL split and the request head. Input: the URL on the first line (up to LF),
// then a cookie line and the fields of the request head a line each (content type,
// accept, user agent, authorization, proxy authorization).

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "http/request.h"
#include "net/errors.h"

namespace {

using fuzzsupport::Fail;
using fuzzsupport::NextLine;

bool Holds(std::string_view s, std::string_view chars) {
  return s.find_first_of(chars) != std::string_view::npos;
}

void CheckParts(std::string_view url, const UrlParts& parts) {
  const std::string_view noFragment = url.substr(0, url.find('#'));
  if (Holds(parts.scheme + parts.host + parts.port + parts.path + parts.document + parts.query,
            "#")) {
    Fail("the fragment was kept");
  }
  if (Holds(parts.host, "/?@") || Holds(parts.port, "/?@:")) Fail("a host or port runs too far");
  if (parts.path.empty() || parts.path.front() != '/' || parts.path.back() != '/') {
    Fail("a path that does not start and end with /");
  }
  if (Holds(parts.document, "/?")) Fail("a document with a / or ?");
  if (!parts.query.empty() && parts.query.front() != '?') Fail("a query without its ?");
  // The host and what follows it stand in the URL as they are.
  if (noFragment.find(parts.host) == std::string_view::npos) Fail("a host not in the URL");
  const std::string tail = parts.document + parts.query;
  if (noFragment.substr(noFragment.size() - tail.size()) != tail) {
    Fail("the document and query are not the URL's end");
  }

  const std::string hostHeader = HostHeaderValue(parts);
  if (hostHeader != parts.host && hostHeader != parts.host + ":" + parts.port) {
    Fail("a Host value that is not the host and port");
  }

  int port = 0;
  try {
    port = PortNumber(parts);
  } catch (const EIdException&) {
    port = -1;
  }
  int expected = 80;
  if (!parts.port.empty()) {
    const char* end = parts.port.data() + parts.port.size();
    const auto [stop, error] = std::from_chars(parts.port.data(), end, expected);
    if (error != std::errc() || stop != end || expected < 1 || expected > 65535) expected = -1;
  }
  if (port != expected) Fail("PortNumber misreads the port");
}

void CheckHead(const RequestHeadFields& fields) {
  const std::string head = BuildRequestHead(fields);
  const std::string first = "GET " + fields.target + " HTTP/1.1\r\n";
  if (head.compare(0, first.size(), first) != 0) Fail("the request line is not first");
  if (head.size() < first.size() + 2 || head.compare(head.size() - 2, 2, "\r\n") != 0) {
    Fail("the head does not end with an empty line");
  }
  std::size_t at = first.size();
  const std::pair<const char*, const std::string*> lines[] = {
      {"Content-Type", &fields.contentType},
      {"Host", &fields.host},
      {"Accept", &fields.accept},
      {"User-Agent", &fields.userAgent},
      {"Authorization", &fields.authorization},
      {"Proxy-Authorization", &fields.proxyAuthorization},
      {"Cookie", &fields.cookie},
  };
  for (const auto& [name, value] : lines) {
    if (value->empty()) continue;
    const std::string line = std::string(name) + ": " + *value + "\r\n";
    if (head.compare(at, line.size(), line) != 0) Fail("a header line missing or out of order");
    at += line.size();
  }
  if (at + 2 != head.size()) Fail("more in the head than its fields");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string url(NextLine(text));
  const UrlParts parts = SplitUrl(url);
  CheckParts(url, parts);

  RequestHeadFields fields;
  fields.target = parts.Target();
  fields.host = HostHeaderValue(parts);
  fields.cookie = NextLine(text);
  fields.contentType = NextLine(text);
  fields.accept = NextLine(text);
  fields.userAgent = NextLine(text);
  fields.authorization = NextLine(text);
  fields.proxyAuthorization = NextLine(text);
  CheckHead(fields);
  return 0;
}
