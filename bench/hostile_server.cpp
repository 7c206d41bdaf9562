// A hostile test server for memory measurements by hand (bench/windows_memory.sh):
// it listens on 127.0.0.1:<port> and answers every request with a reply that never
// ends, until the client closes the connection or a new one arrives.
//
//   bench_hostile_server <port> header-flood   a status line, then header lines forever
//   bench_hostile_server <port> cookie-flood   a status line, then Set-Cookie lines with
//                                              new names forever
//   bench_hostile_server <port> endless-body   a 200 reply without length, then body
//                                              bytes forever
//
// An optional third argument caps the rate in KiB a second (default: as fast as the
// client reads). It prints one line per connection: the bytes sent and how it ended.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

enum class Mode { kHeaderFlood, kCookieFlood, kEndlessBody };

// The next piece of the endless reply, about 64 KiB.
std::string NextPiece(Mode mode, unsigned long long& counter) {
  std::string piece;
  while (piece.size() < 64 * 1024) {
    switch (mode) {
      case Mode::kHeaderFlood:
        piece += "X-Flood: " + std::string(1000, 'h') + "\r\n";
        break;
      case Mode::kCookieFlood:
        piece += "Set-Cookie: c" + std::to_string(counter++) + "=" + std::string(40, 'v') +
                 "; Path=/\r\n";
        break;
      case Mode::kEndlessBody:
        piece += std::string(4096, 'b');
        break;
    }
  }
  return piece;
}

// Reads the request head (up to the empty line), at most 5 s.
bool ReadHead(int fd) {
  std::string head;
  char buffer[4096];
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (head.find("\r\n\r\n") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// Serves one connection until the client goes or another connection waits.
void Serve(int fd, int listener, Mode mode, long kibPerSecond) {
  unsigned long long counter = 0;
  unsigned long long sent = 0;
  const char* ending = "client closed";
  const auto start = std::chrono::steady_clock::now();
  std::string pending =
      mode == Mode::kEndlessBody ? "HTTP/1.1 200 OK\r\n\r\n" : "HTTP/1.1 200 OK\r\n";
  if (!ReadHead(fd)) {
    ending = "no request";
  } else {
    for (;;) {
      if (pending.empty()) pending = NextPiece(mode, counter);
      pollfd p[2] = {{fd, POLLOUT, 0}, {listener, POLLIN, 0}};
      if (poll(p, 2, 1000) < 0 && errno != EINTR) break;
      if (p[1].revents & POLLIN) {
        ending = "next connection";
        break;
      }
      if (p[0].revents & (POLLERR | POLLHUP)) break;
      if (!(p[0].revents & POLLOUT)) continue;
      const ssize_t n = send(fd, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) break;
      pending.erase(0, static_cast<std::size_t>(n));
      sent += static_cast<unsigned long long>(n);
      if (kibPerSecond > 0) {
        const auto due =
            start + std::chrono::microseconds(sent * 1000000ULL / (kibPerSecond * 1024ULL));
        std::this_thread::sleep_until(due);
      }
    }
  }
  std::printf("%llu bytes sent, %s\n", sent, ending);
  std::fflush(stdout);
  close(fd);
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
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 16) != 0) {
    std::perror("listen");
    return 1;
  }
  for (;;) {
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) {
      if (errno == EINTR) continue;
      std::perror("accept");
      return 1;
    }
    Serve(fd, listener, mode, kibPerSecond);
  }
}
