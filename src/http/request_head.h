#pragma once

#include <string>

// The fields of one request head. An empty field adds no line.
struct RequestHeadFields {
  std::string target;           // path, document and query
  std::string protocolVersion;  // "1.1"
  std::string contentType;
  std::string host;
  std::string accept;
  std::string userAgent;
  std::string authorization;
  std::string proxyAuthorization;
  std::string cookie;
};

// The whole request head as one string: "GET <target> HTTP/<version>", then the
// header lines in this order and case: Content-Type, Host, Accept, User-Agent,
// Authorization, Proxy-Authorization, Cookie; then an empty line. Every line ends
// with CR LF.
std::string BuildRequestHead(const RequestHeadFields& fields);
