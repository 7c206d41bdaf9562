#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

// Small builders for tests that talk to a server on the loopback interface.

// The URL of path on 127.0.0.1:port (the Method 2 test file unless told).
inline std::string LoopbackUrl(std::uint16_t port, const std::string& path = "/testy/metoda2.txt") {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

// A reply head: the status line and header lines (joined by CR LF), then the
// empty line that ends the head.
inline std::string Head(const std::string& statusAndHeaders) {
  return statusAndHeaders + "\r\n\r\n";
}

// Has the download service reach loopback servers directly, whatever proxy the
// machine names (libcurl reads no_proxy; the Windows service has no such setting).
inline void BypassProxyForLoopback() {
#ifndef _WIN32
  setenv("no_proxy", "127.0.0.1,localhost", 1);
#endif
}
