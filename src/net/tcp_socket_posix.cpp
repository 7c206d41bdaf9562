#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "core/deadline.h"
#include "net/errors.h"
#include "net/ipv4_lookup.h"
#include "net/socket_errors.h"
#include "net/tcp_socket.h"

namespace net {
namespace {

[[noreturn]] void ThrowErrno(int err) { throw EIdSocketError(SocketErrorFromErrno(err)); }

// Waits at most timeoutMs for a connect under way to end; returns its result, or
// ETIMEDOUT.
int FinishConnect(int fd, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    const int r = poll(&p, 1, MillisecondsUntil(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    if (r == 0) return ETIMEDOUT;
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
  }
}

}  // namespace

Handle Connect(const std::string& host, std::uint16_t port, int timeoutMs) {
  const sockaddr_in addr = LookUpIPv4(host, port);

  // The socket never blocks: the connect's wait is ours to bound, and every receive
  // and send passes MSG_DONTWAIT anyway.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (fd < 0) ThrowErrno(errno);
  int err = 0;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    err = (errno == EINPROGRESS || errno == EINTR) ? FinishConnect(fd, timeoutMs) : errno;
  }
  if (err != 0) {
    ::close(fd);
    ThrowErrno(err);
  }
  return fd;
}

void Close(Handle socket) noexcept {
  if (socket != kNone) ::close(static_cast<int>(socket));
}

Readiness Wait(Handle socket, bool forWrite, int timeoutMs) {
  pollfd p{static_cast<int>(socket), static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
  const int r = poll(&p, 1, timeoutMs);
  if (r > 0) return Readiness::kReady;
  if (r == 0) return Readiness::kTimedOut;
  if (errno == EINTR) return Readiness::kInterrupted;
  ThrowErrno(errno);
}

std::ptrdiff_t Receive(Handle socket, char* data, std::size_t size, int& error) {
  const ssize_t r = recv(static_cast<int>(socket), data, size, MSG_DONTWAIT);
  if (r < 0) error = SocketErrorFromErrno(errno);
  return r;
}

#ifdef __linux__
// A TCP receive with MSG_TRUNC drops the bytes in the kernel (tcp(7)); it never takes
// more than size, so nothing beyond them is lost.
const bool kCanDiscard = true;

std::ptrdiff_t Discard(Handle socket, std::size_t size, int& error) {
  const ssize_t r = recv(static_cast<int>(socket), nullptr, size, MSG_TRUNC | MSG_DONTWAIT);
  if (r < 0) error = SocketErrorFromErrno(errno);
  return r;
}
#else
const bool kCanDiscard = false;

std::ptrdiff_t Discard(Handle, std::size_t, int& error) {
  error = kWsaEopnotsupp;
  return -1;
}
#endif

std::ptrdiff_t Send(Handle socket, const char* data, std::size_t size, int& error) {
  const ssize_t r = send(static_cast<int>(socket), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (r < 0) error = SocketErrorFromErrno(errno);
  return r;
}

}  // namespace net
