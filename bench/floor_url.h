#pragma once

#include <cstddef>
#include <string>

// The parts of a plain http://host[:port]/path URL, as the floor programs' bare GET
// needs them.
struct FloorUrl {
  std::string host;
  std::string port = "80";
  std::string path = "/";
};

inline FloorUrl SplitFloorUrl(const std::string& url) {
  FloorUrl parts;
  const std::string rest = url.substr(url.find("//") + 2);
  const std::size_t slash = rest.find('/');
  parts.host = rest.substr(0, slash);
  if (slash != std::string::npos) parts.path = rest.substr(slash);
  if (const std::size_t colon = parts.host.find(':'); colon != std::string::npos) {
    parts.port = parts.host.substr(colon + 1);
    parts.host.resize(colon);
  }
  return parts;
}
