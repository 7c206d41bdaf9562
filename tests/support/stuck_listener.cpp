#include "stuck_listener.h"

#include <stdexcept>

#include "wine.h"

namespace testsupport {

bool StuckListener::Supported() {
#ifdef _WIN32
  return UnderWine();
#else
  return true;
#endif
}

const char* StuckListener::UnsupportedReason() {
  return "Windows refuses a connection request that finds the accept queue full, so no "
         "loopback listener leaves a connect unanswered here; the case runs on Linux and "
         "under wine";
}

StuckListener::StuckListener() {
  StartSockets();
  listenFd_ = OpenTcpSocket();
  sockaddr_in addr = LoopbackAddress(0);
  socklen_t len = sizeof addr;
  if (listenFd_ == kNoSocketFd ||
      bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listenFd_, 0) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    Release();
    throw std::runtime_error("StuckListener: cannot listen");
  }
  port_ = ntohs(addr.sin_port);
  // Connect until one connection stays pending: from then on the queue is full.
  for (int i = 0; i < 16; ++i) {
    const SocketFd fd = OpenTcpSocket();
    if (fd == kNoSocketFd) break;
    fillers_.push_back(fd);
    SetNonBlocking(fd);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) continue;
    const int error = LastSocketError();
#ifdef _WIN32
    if (!IsWouldBlock(error)) break;
#else
    if (error != EINPROGRESS) break;
#endif
    PollFd p{};
    p.fd = fd;
    p.events = POLLOUT;
    const int ready = PollSockets(&p, 1, 300);
    if (ready == 0) return;  // still waiting for an answer: the queue is full
  }
  Release();
  throw std::runtime_error("StuckListener: the accept queue did not fill");
}

StuckListener::~StuckListener() { Release(); }

void StuckListener::Release() noexcept {
  for (const SocketFd fd : fillers_) CloseSocket(fd);
  fillers_.clear();
  if (listenFd_ != kNoSocketFd) CloseSocket(listenFd_);
  listenFd_ = kNoSocketFd;
}

}  // namespace testsupport
