#include "socket_shim.h"

namespace testsupport {

#ifdef _WIN32
// A UDP socket on loopback that sends to itself.
bool WakeSignal::Open() {
  StartSockets();
  fd_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (fd_ == kNoSocketFd) return false;
  sockaddr_in addr = LoopbackAddress(0);
  int len = sizeof addr;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    CloseSignal();
    return false;
  }
  SetNonBlocking(fd_);
  return true;
}

void WakeSignal::Signal() {
  const char byte = 1;
  send(fd_, &byte, 1, 0);
}
#else
bool WakeSignal::Open() {
  fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd_ >= 0;
}

void WakeSignal::Signal() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t r = write(fd_, &one, sizeof one);
}
#endif

void WakeSignal::CloseSignal() {
  if (fd_ != kNoSocketFd) CloseSocket(fd_);
  fd_ = kNoSocketFd;
}

}  // namespace testsupport
