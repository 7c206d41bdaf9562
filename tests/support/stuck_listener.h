#pragma once

#include <cstdint>
#include <vector>

#include "socket_shim.h"

namespace testsupport {

// A listening socket on 127.0.0.1 that never accepts and whose accept queue is
// full: the system drops every further connection request, so a connect to Port()
// hangs until the connecting side gives up. Deterministic on loopback, no outside
// address needed. Throws std::runtime_error when the queue cannot be filled.
//
// Linux drops a connection request that finds the queue full, and so does wine,
// whose sockets are the Linux kernel's. Windows itself refuses it instead (the
// connect fails with 10061 after the system's own retries), and no other loopback
// listener leaves a connect unanswered there without an administrator's firewall
// rule: Supported() says whether this system drops.
class StuckListener {
 public:
  StuckListener();
  ~StuckListener();
  StuckListener(const StuckListener&) = delete;
  StuckListener& operator=(const StuckListener&) = delete;

  // True where a full accept queue drops connection requests (Linux, wine).
  static bool Supported();
  // Why a test that needs it cannot run where Supported() is false.
  static const char* UnsupportedReason();

  std::uint16_t Port() const noexcept { return port_; }

 private:
  void Release() noexcept;

  SocketFd listenFd_ = kNoSocketFd;
  std::vector<SocketFd> fillers_;  // connections that fill the queue, the last one pending
  std::uint16_t port_ = 0;
};

}  // namespace testsupport
