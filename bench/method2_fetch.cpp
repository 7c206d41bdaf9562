// One Method 2 style fetch with the program's HTTP client: the client with its stored
// settings, the body handed to a sink that keeps the first bytes shown and drops the
// rest. Checks that the whole body went through the sink.
// Usage: bench_method2_fetch url expected-body-bytes
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "connectivity/client_settings.h"
#include "http/body_sinks.h"
#include "http/id_http.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s url expected-body-bytes\n", argv[0]);
    return 2;
  }
  unsigned long long total = 0;
  std::string shown;
  const TIdBodySink keep = KeepFirstBytes(shown, 14);
  try {
    TIdHTTP client;
    ApplyIdHTTP1Settings(client);
    client.SetHost("bench.invalid");
    client.Get(argv[1], [&](std::string_view piece) {
      total += piece.size();
      keep(piece);
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  const unsigned long long expected = std::strtoull(argv[2], nullptr, 10);
  if (total != expected) {
    std::fprintf(stderr, "body of %llu bytes, expected %llu\n", total, expected);
    return 1;
  }
  return 0;
}
