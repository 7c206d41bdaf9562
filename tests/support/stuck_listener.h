#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

// A listening socket on 127.0.0.1 that never accepts and whose accept queue is
// full: the system drops every further connection request, so a connect to Port()
// hangs until the connecting side gives up. Deterministic on loopback, no outside
// address needed. Throws std::runtime_error when the queue cannot be filled.
class StuckListener {
 public:
  StuckListener();
  ~StuckListener();
  StuckListener(const StuckListener&) = delete;
  StuckListener& operator=(const StuckListener&) = delete;

  std::uint16_t Port() const noexcept { return port_; }

 private:
  void Release() noexcept;

  int listenFd_ = -1;
  std::vector<int> fillers_;  // connections that fill the queue, the last one pending
  std::uint16_t port_ = 0;
};

}  // namespace testsupport
