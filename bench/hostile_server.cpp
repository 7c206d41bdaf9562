// A hostile test server for memory measurements by hand (bench/windows_memory.sh):
// it listens on 127.0.0.1:<port> and answers every request with a reply that never
// ends, until the client closes the connection or opens a new one. It is the tests'
// scripted server (tests/support/scripted_server.h) with one script a connection.
//
//   bench_hostile_server <port> header-flood   a status line, then header lines forever
//   bench_hostile_server <port> cookie-flood   a status line, then Set-Cookie lines with
//                                              new names forever
//   bench_hostile_server <port> endless-body   a 200 reply without length, then body
//                                              bytes forever
//
// An optional third argument caps the rate in KiB a second (default: as fast as the
// client reads). It prints one line per connection: the bytes sent and how it ended.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "scripted_server.h"

namespace {

using namespace testsupport;

enum class Mode { kHeaderFlood, kCookieFlood, kEndlessBody };

// How many connections the server serves before it closes new ones at once: more
// than any measurement opens.
constexpr std::size_t kConnections = 1000;

// The line (or bytes) with which the reply goes on, the index-th time.
std::string NextLine(Mode mode, std::uint64_t index) {
  switch (mode) {
    case Mode::kHeaderFlood:
      return "X-Flood: " + std::string(1000, 'h') + "\r\n";
    case Mode::kCookieFlood:
      return "Set-Cookie: c" + std::to_string(index) + "=" + std::string(40, 'v') + "; Path=/\r\n";
    case Mode::kEndlessBody:
      break;
  }
  return std::string(4096, 'b');
}

// The endless rest of the reply in pieces of at least 64 KiB, whole lines each. With a
// rate cap, each piece waits until the bytes before it are due.
Step EndlessReply(Mode mode, long kibPerSecond) {
  struct State {
    std::uint64_t line = 0;
    std::uint64_t made = 0;
    std::chrono::steady_clock::time_point start;
  };
  auto state = std::make_shared<State>();
  return UntilNextConnection(Flood([mode, kibPerSecond, state](std::uint64_t index) {
    if (index == 0) state->start = std::chrono::steady_clock::now();
    if (kibPerSecond > 0) {
      const auto due = std::chrono::microseconds(
          state->made * 1000000ULL / (static_cast<std::uint64_t>(kibPerSecond) * 1024ULL));
      std::this_thread::sleep_until(state->start + due);
    }
    std::string piece;
    while (piece.size() < 64 * 1024) piece += NextLine(mode, state->line++);
    state->made += piece.size();
    return piece;
  }));
}

const char* Ending(const ConnectionLog& log, bool nextArrived) {
  if (log.requests.empty() || log.readRequestTimedOut) return "no request";
  if (log.clientClosed) return log.clientReset ? "client reset" : "client closed";
  if (nextArrived) return "next connection";
  return "ended";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <port> header-flood|cookie-flood|endless-body [KiB/s]\n",
                 argv[0]);
    return 2;
  }
  const std::string name = argv[2];
  Mode mode;
  if (name == "header-flood") {
    mode = Mode::kHeaderFlood;
  } else if (name == "cookie-flood") {
    mode = Mode::kCookieFlood;
  } else if (name == "endless-body") {
    mode = Mode::kEndlessBody;
  } else {
    std::fprintf(stderr, "unknown mode %s\n", argv[2]);
    return 2;
  }
  const long kibPerSecond = argc > 3 ? std::atol(argv[3]) : 0;
  const std::string status =
      mode == Mode::kEndlessBody ? "HTTP/1.1 200 OK\r\n\r\n" : "HTTP/1.1 200 OK\r\n";
  std::vector<Script> scripts;
  for (std::size_t i = 0; i < kConnections; ++i) {
    scripts.push_back({ReadRequest(), Send(status), EndlessReply(mode, kibPerSecond)});
  }
  try {
    ScriptedServer server(std::move(scripts), Delivery::kAsWritten,
                          static_cast<std::uint16_t>(std::atoi(argv[1])));
    // Runs until it is killed, reporting each connection once it has ended.
    for (std::size_t reported = 0;;) {
      const std::vector<ConnectionLog> logs = server.Connections();
      for (; reported < logs.size() && logs[reported].done; ++reported) {
        const ConnectionLog& log = logs[reported];
        std::printf("%llu bytes sent, %s\n", static_cast<unsigned long long>(log.bytesSent),
                    Ending(log, reported + 1 < logs.size()));
        std::fflush(stdout);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
