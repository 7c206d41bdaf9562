// Peak memory of a Method 2 style run against bodies of growing size.
//
// The tests' scripted server (tests/support/scripted_server.h) serves a body of N bytes
// over loopback from a thread in this process, repeating one 256 KiB piece, so the
// server itself holds no more than that piece; and the program's Method 2 run fetches
// it with its sink that keeps only the first 14 bytes. The program prints the
// process's peak resident set size after each run; it should stay flat while N grows.
// A last run keeps a body whole in a string for contrast.
// Usage: bench_method2_memory [largest-size-in-MB] (default 200).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "connectivity/method2.h"
#include "loopback.h"
#include "scripted_server.h"

namespace {

using namespace testsupport;

enum class Framing { kLength, kChunked, kUntilClose };

constexpr std::size_t kPiece = 256 * 1024;

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string ChunkOf(std::size_t size) {
  char sizeLine[32];
  std::snprintf(sizeLine, sizeof sizeLine, "%zx\r\n", size);
  return sizeLine + std::string(size, 'x') + "\r\n";
}

// One connection: the request read, then a reply of size body bytes in pieces.
Script Reply(std::size_t size, Framing framing) {
  std::string head = "HTTP/1.1 200 OK\r\n";
  if (framing == Framing::kLength) head += "Content-Length: " + std::to_string(size) + "\r\n";
  if (framing == Framing::kChunked) head += "Transfer-Encoding: chunked\r\n";
  const bool chunked = framing == Framing::kChunked;
  Script script{ReadRequest(), Send(head + "\r\n"),
                Repeat(chunked ? ChunkOf(kPiece) : std::string(kPiece, 'x'), size / kPiece)};
  if (const std::size_t rest = size % kPiece; rest > 0) {
    script.push_back(Send(chunked ? ChunkOf(rest) : std::string(rest, 'x')));
  }
  if (chunked) script.push_back(Send("0\r\n\r\n"));
  script.push_back(Close());
  return script;
}

struct Result {
  std::size_t kept = 0;
  double seconds = 0;
  std::string error;
};

Result RunOnce(std::size_t size, Framing framing, bool whole) {
  Result result;
  try {
    ScriptedServer server({Reply(size, framing)});
    const auto start = std::chrono::steady_clock::now();
    try {
      Method2Client method2;
      const std::string url = LoopbackUrl(server.Port());
      result.kept =
          method2.Run(url, whole ? std::string::npos : Method2Client::kShownLength).size();
    } catch (const std::exception& e) {
      result.error = e.what();
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    server.WaitUntilDone(10000);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "server: %s\n", e.what());
    std::exit(1);
  }
  return result;
}
const char* Name(Framing f) {
  return f == Framing::kLength    ? "content-length"
         : f == Framing::kChunked ? "chunked"
                                  : "until-close";
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t largestMb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  std::printf("peak RSS at start: %ld KiB\n", PeakRssKb());
  std::printf("%-15s %10s %8s %10s %14s\n", "framing", "body MiB", "kept", "seconds",
              "peak RSS KiB");
  for (const Framing framing : {Framing::kLength, Framing::kChunked, Framing::kUntilClose}) {
    for (const std::size_t mb : {std::size_t{1}, largestMb / 4, largestMb}) {
      const Result r = RunOnce(mb << 20, framing, false);
      std::printf("%-15s %10zu %8zu %10.2f %14ld %s\n", Name(framing), mb, r.kept, r.seconds,
                  PeakRssKb(), r.error.c_str());
    }
  }
  const std::size_t contrastMb = largestMb / 4;
  const Result r = RunOnce(contrastMb << 20, Framing::kLength, true);
  std::printf("contrast: whole body of %zu MiB kept in a string: peak RSS %ld KiB %s\n", contrastMb,
              PeakRssKb(), r.error.c_str());
  return 0;
}
