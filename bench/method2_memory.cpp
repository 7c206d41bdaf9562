// Peak memory of a Method 2 style run against bodies of growing size.
//
// A server thread in this process serves a body of N bytes over loopback (generated
// piece by piece, so the server itself holds no more than one piece), and the HTTP
// client fetches it the way Method 2 does: with a sink that keeps only the first 14
// bytes. The program prints the process's peak resident set size after each run; it
// should stay flat while N grows. A last run collects a body whole into a string for
// contrast. Usage: bench_method2_memory [largest-size-in-MB] (default 200).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "connectivity/method2.h"

namespace {

enum class Framing { kLength, kChunked, kUntilClose };

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

bool SendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Accepts one connection, reads the request head and serves size bytes.
void Serve(int listener, std::size_t size, Framing framing) {
  const int fd = accept(listener, nullptr, nullptr);
  if (fd < 0) return;
  std::string request;
  char buf[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<std::size_t>(n));
  }
  std::string head = "HTTP/1.1 200 OK\r\n";
  if (framing == Framing::kLength) head += "Content-Length: " + std::to_string(size) + "\r\n";
  if (framing == Framing::kChunked) head += "Transfer-Encoding: chunked\r\n";
  bool ok = SendAll(fd, head + "\r\n");
  const std::string piece(256 * 1024, 'x');
  char sizeLine[32];
  std::snprintf(sizeLine, sizeof sizeLine, "%zx\r\n", piece.size());
  for (std::size_t left = size; ok && left > 0;) {
    const std::size_t n = left < piece.size() ? left : piece.size();
    if (framing == Framing::kChunked) {
      std::snprintf(sizeLine, sizeof sizeLine, "%zx\r\n", n);
      ok = SendAll(fd, sizeLine) && SendAll(fd, piece.substr(0, n)) && SendAll(fd, "\r\n");
    } else {
      ok = SendAll(fd, n == piece.size() ? piece : piece.substr(0, n));
    }
    left -= n;
  }
  if (ok && framing == Framing::kChunked) SendAll(fd, "0\r\n\r\n");
  close(fd);
}

struct Result {
  std::size_t kept = 0;
  double seconds = 0;
  std::string error;
};

Result RunOnce(std::size_t size, Framing framing, bool whole) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::perror("listen");
    std::exit(1);
  }
  std::thread server(Serve, listener, size, framing);

  Result result;
  const auto start = std::chrono::steady_clock::now();
  try {
    Method2Client method2;
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/testy/metoda2.txt";
    result.kept = method2.Run(url, whole ? std::string::npos : Method2Client::kShownLength).size();
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  server.join();
  close(listener);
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
