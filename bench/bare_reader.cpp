// The practical limit of a receiver: a blocking socket that sends one GET with
// "Connection: close" and then receives 64 KiB at a time into one buffer and discards
// it, until the server closes. Checks that at least the expected number of body bytes
// (plus some head) arrived. Usage: bench_bare_reader port path expected-body-bytes
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s port path expected-body-bytes\n", argv[0]);
    return 2;
  }
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::perror("connect");
    return 1;
  }
  const std::string request =
      std::string("GET ") + argv[2] + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size())) {
    std::perror("send");
    return 1;
  }
  static char buffer[64 * 1024];
  unsigned long long total = 0;
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) break;
    if (n < 0) {
      std::perror("recv");
      return 1;
    }
    total += static_cast<unsigned long long>(n);
  }
  close(fd);
  const unsigned long long expected = std::strtoull(argv[3], nullptr, 10);
  if (total < expected) {
    std::fprintf(stderr, "received %llu bytes, expected a body of %llu\n", total, expected);
    return 1;
  }
  return 0;
}
