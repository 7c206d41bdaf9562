// The TCP client's socket calls on Windows Sockets 2: the system's own codes, no
// mapping needed.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "net/errors.h"
#include "net/ipv4_lookup.h"
#include "net/socket_errors.h"
#include "net/tcp_socket.h"

namespace net {
namespace {

// Windows Sockets set up once for the process, and cleaned up at its end.
class SocketsLibrary {
 public:
  SocketsLibrary() {
    WSADATA data;
    error_ = WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~SocketsLibrary() {
    if (error_ == 0) WSACleanup();
  }
  int Error() const { return error_; }

 private:
  int error_ = 0;
};

void EnsureSocketsLibrary() {
  static const SocketsLibrary library;
  if (library.Error() != 0) throw EIdSocketError(library.Error());
}

SOCKET ToSocket(Handle socket) { return static_cast<SOCKET>(socket); }

// Waits at most timeoutMs for a connect under way to end; returns its result (0 or
// the code), or WSAETIMEDOUT. select, not WSAPoll: older Windows versions let
// WSAPoll miss a refused connect.
int FinishConnect(SOCKET s, int timeoutMs) {
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  FD_SET(s, &failed);
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int r = select(0, nullptr, &writable, &failed, &limit);
  if (r == SOCKET_ERROR) return WSAGetLastError();
  if (r == 0) return WSAETIMEDOUT;
  if (FD_ISSET(s, &failed)) {
    int error = 0;
    int length = sizeof error;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
      return WSAGetLastError();
    }
    return error != 0 ? error : WSAECONNREFUSED;
  }
  return 0;
}

}  // namespace

Handle Connect(const std::string& host, std::uint16_t port, int timeoutMs) {
  EnsureSocketsLibrary();
  const sockaddr_in addr = LookUpIPv4(host, port);

  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw EIdSocketError(WSAGetLastError());
  // The socket stays non-blocking: the connect's wait is ours to bound, sends must
  // never block (each wait for room is bounded by Wait), and a receive reports
  // "would block" when nothing is there.
  u_long nonBlocking = 1;
  int error = 0;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    error = WSAGetLastError();
  } else if (connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) error = FinishConnect(s, timeoutMs);
  }
  if (error != 0) {
    closesocket(s);
    throw EIdSocketError(error);
  }
  return static_cast<Handle>(s);
}

void Close(Handle socket) noexcept {
  if (socket != kNone) closesocket(ToSocket(socket));
}

Readiness Wait(Handle socket, bool forWrite, int timeoutMs) {
  WSAPOLLFD p{};
  p.fd = ToSocket(socket);
  p.events = forWrite ? POLLWRNORM : POLLRDNORM;
  const int r = WSAPoll(&p, 1, timeoutMs);
  if (r > 0) return Readiness::kReady;
  if (r == 0) return Readiness::kTimedOut;
  const int error = WSAGetLastError();
  if (error == WSAEINTR) return Readiness::kInterrupted;
  throw EIdSocketError(error);
}

std::ptrdiff_t Receive(Handle socket, char* data, std::size_t size, int& error) {
  const int r =
      recv(ToSocket(socket), data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
  if (r == SOCKET_ERROR) error = WSAGetLastError();
  return r;
}

// Windows Sockets cannot drop received bytes without copying them out.
const bool kCanDiscard = false;

std::ptrdiff_t Discard(Handle, std::size_t, int& error) {
  error = WSAEOPNOTSUPP;
  return -1;
}

std::ptrdiff_t Send(Handle socket, const char* data, std::size_t size, int& error) {
  const int r =
      send(ToSocket(socket), data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
  if (r == SOCKET_ERROR) error = WSAGetLastError();
  return r;
}

}  // namespace net
