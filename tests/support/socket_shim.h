#pragma once

// The few socket calls the tests' own servers and clients make, with one spelling
// for POSIX sockets and Windows Sockets: the scripted server runs on both.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstddef>
#include <cstdint>

namespace testsupport {

#ifdef _WIN32
using SocketFd = SOCKET;
inline const SocketFd kNoSocketFd = INVALID_SOCKET;
using PollFd = WSAPOLLFD;
inline constexpr int kShutWrite = SD_SEND;
inline constexpr int kSendNoSignal = 0;
inline constexpr int kErrInterrupted = WSAEINTR;
inline constexpr int kErrWouldBlock = WSAEWOULDBLOCK;
inline constexpr int kErrReset = WSAECONNRESET;
inline constexpr int kErrPeerGone = WSAESHUTDOWN;

// Windows Sockets set up once for the test program.
inline void StartSockets() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}
inline int LastSocketError() { return WSAGetLastError(); }
inline int PollSockets(PollFd* fds, std::size_t n, int timeoutMs) {
  return WSAPoll(fds, static_cast<ULONG>(n), timeoutMs);
}
inline void CloseSocket(SocketFd s) { closesocket(s); }
inline void SetNonBlocking(SocketFd s) {
  u_long one = 1;
  ioctlsocket(s, FIONBIO, &one);
}
inline SocketFd OpenTcpSocket() { return socket(AF_INET, SOCK_STREAM, IPPROTO_TCP); }
#else
using SocketFd = int;
inline constexpr SocketFd kNoSocketFd = -1;
using PollFd = pollfd;
inline constexpr int kShutWrite = SHUT_WR;
inline constexpr int kSendNoSignal = MSG_NOSIGNAL;
inline constexpr int kErrInterrupted = EINTR;
inline constexpr int kErrWouldBlock = EWOULDBLOCK;
inline constexpr int kErrReset = ECONNRESET;
inline constexpr int kErrPeerGone = EPIPE;

inline void StartSockets() {}
inline int LastSocketError() { return errno; }
inline int PollSockets(PollFd* fds, std::size_t n, int timeoutMs) {
  return poll(fds, static_cast<nfds_t>(n), timeoutMs);
}
inline void CloseSocket(SocketFd s) { ::close(s); }
inline void SetNonBlocking(SocketFd s) {
  const int flags = fcntl(s, F_GETFL, 0);
  if (flags >= 0) fcntl(s, F_SETFL, flags | O_NONBLOCK);
}
inline SocketFd OpenTcpSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
#endif

// True for an error that only says "not now".
inline bool IsWouldBlock(int error) {
  return error == kErrWouldBlock
#ifndef _WIN32
         || error == EAGAIN
#endif
      ;
}

// recv and send with a byte count and a result in the same types on both systems.
inline long ReceiveSome(SocketFd s, char* data, std::size_t size) {
  return static_cast<long>(recv(s, data, static_cast<int>(size), 0));
}
inline long SendSome(SocketFd s, const char* data, std::size_t size) {
  return static_cast<long>(send(s, data, static_cast<int>(size), kSendNoSignal));
}

// 127.0.0.1 on port (host order).
inline sockaddr_in LoopbackAddress(std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  return addr;
}

// A socket that a Signal() makes readable, to end a poll from another thread.
class WakeSignal {
 public:
  // Returns false when it cannot be set up.
  bool Open();
  void Signal();
  void CloseSignal();
  SocketFd Fd() const { return fd_; }

 private:
  SocketFd fd_ = kNoSocketFd;
};

}  // namespace testsupport
