// One Method 2 run with the program's own path (Method2Client): the client with its
// stored settings and the body handed to Method 2's sink, which keeps the first 14 bytes
// and then wants no more, so the rest is dropped by the system without being copied in.
// With --copy the rest is received and dropped instead (the path of a system that
// cannot drop). Checks that the bytes kept are the expected ones.
// Usage: bench_method2_fetch [--copy] url expected-first-bytes
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "connectivity/method2.h"
#include "http/http_client.h"

int main(int argc, char** argv) {
  const bool copy = argc > 1 && std::strcmp(argv[1], "--copy") == 0;
  if (argc != (copy ? 4 : 3)) {
    std::fprintf(stderr, "usage: %s [--copy] url expected-first-bytes\n", argv[0]);
    return 2;
  }
  const char* const url = argv[copy ? 2 : 1];
  const std::string expected = argv[copy ? 3 : 2];
  std::string shown;
  try {
    HttpClientSettings settings = Method2Client::Settings();
    settings.kernelDiscard = !copy;
    Method2Client method2(settings);
    shown = method2.Run(url);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  if (shown != expected) {
    std::fprintf(stderr, "kept \"%s\", expected \"%s\"\n", shown.c_str(), expected.c_str());
    return 1;
  }
  return 0;
}
