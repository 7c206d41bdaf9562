#pragma once

// The request the client writes: the URL split into the parts it sends, and the
// head built from them and the client's settings and state.

#include <string>
#include <string_view>

// The parts of a request URL, each character for character as it stands in the
// URL: nothing is percent-encoded or decoded. A "#" fragment is cut off.
//   http://Host.Example:8080/a/b/doc.txt?x=1#frag
//   scheme "http", host "Host.Example", port "8080", path "/a/b/",
//   document "doc.txt", query "?x=1"
struct UrlParts {
  std::string scheme;    // as written; empty when the URL has no "://"
  std::string host;      // as written, letter case kept
  std::string port;      // the port's text; empty when the URL names none
  std::string path;      // from the "/" after the host up to and including the last "/"
  std::string document;  // what follows the path, up to the query
  std::string query;     // from the "?" on, the "?" included; empty when none

  // What goes after "GET ": path, document and query joined.
  std::string Target() const { return path + document + query; }
};

UrlParts SplitUrl(std::string_view url);

// The "Host" header value: the host as written, then ":" and the port only when
// the port's text is present and is not "80".
std::string HostHeaderValue(const UrlParts& url);

// The port to connect to: 80 when the URL names none. Raises EIdException for a
// port text that is not a number from 1 to 65535.
int PortNumber(const UrlParts& url);

// The fields of one request head. An empty field adds no line.
struct RequestHeadFields {
  std::string target;  // path, document and query
  std::string contentType;
  std::string host;
  std::string accept;
  std::string userAgent;
  std::string authorization;
  std::string proxyAuthorization;
  std::string cookie;
};

// The whole request head as one string: "GET <target> HTTP/1.1", then the
// header lines in this order and case: Content-Type, Host, Accept, User-Agent,
// Authorization, Proxy-Authorization, Cookie; then an empty line. Every line ends
// with CR LF.
std::string BuildRequestHead(const RequestHeadFields& fields);
