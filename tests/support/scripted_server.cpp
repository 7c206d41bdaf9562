#include "scripted_server.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "socket_shim.h"

namespace testsupport {

namespace {

Step MakeStep(Step::Kind kind, std::string bytes, int ms) {
  Step step;
  step.kind = kind;
  step.bytes = std::move(bytes);
  step.ms = ms;
  return step;
}

}  // namespace

Step ReadRequest(int timeoutMs) { return MakeStep(Step::Kind::kReadRequest, {}, timeoutMs); }
Step Send(std::string bytes) { return MakeStep(Step::Kind::kSend, std::move(bytes), 0); }
Step Trickle(std::string bytes, int msBetweenBytes) {
  return MakeStep(Step::Kind::kTrickle, std::move(bytes), msBetweenBytes);
}
Step Flood(std::string bytes, int msBetween) {
  return MakeStep(Step::Kind::kFlood, std::move(bytes), msBetween);
}
Step Flood(std::function<std::string(std::uint64_t)> piece, int msBetween) {
  Step step = MakeStep(Step::Kind::kFlood, {}, msBetween);
  step.piece = std::move(piece);
  return step;
}
Step Repeat(std::string bytes, std::uint64_t times) {
  Step step = MakeStep(Step::Kind::kRepeat, std::move(bytes), 0);
  step.times = times;
  return step;
}
Step UntilNextConnection(Step flood) {
  flood.untilNextConnection = true;
  return flood;
}
Step Pause(int ms) { return MakeStep(Step::Kind::kPause, {}, ms); }
Step Close() { return MakeStep(Step::Kind::kClose, {}, 0); }
Step Reset() { return MakeStep(Step::Kind::kReset, {}, 0); }
Step HoldOpen(int ms) { return MakeStep(Step::Kind::kHoldOpen, {}, ms); }
Step WaitForNextConnection(int timeoutMs) {
  return MakeStep(Step::Kind::kWaitForNextConnection, {}, timeoutMs);
}
Step WaitForClientClose(int timeoutMs) {
  return MakeStep(Step::Kind::kWaitForClientClose, {}, timeoutMs);
}

std::string PatternBytes(std::size_t n) {
  static constexpr char kAlphabet[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  constexpr std::size_t kLen = sizeof(kAlphabet) - 1;
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = kAlphabet[i % kLen];
  return s;
}

std::string LineOfLength(std::size_t n) {
  if (n == 0) throw std::invalid_argument("LineOfLength needs n >= 1");
  return PatternBytes(n - 1) + "\r\n";
}

std::string OkReply(const std::string& body, const std::string& extraHeaders) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

namespace {

using Clock = std::chrono::steady_clock;

// Pause after each byte when delivering a byte at a time: long enough for the client
// to take the byte before the next one arrives, short enough for replies of a few
// hundred bytes.
constexpr int kByteDeliveryPauseMs = 1;

// kArrived: a wait that was to end at the next connection saw it arrive.
enum class WaitResult { kReady, kTimeout, kStopped, kArrived };

std::runtime_error SysError(const char* what) {
  return std::runtime_error(std::string("ScriptedServer: ") + what + ": error " +
                            std::to_string(LastSocketError()));
}

}  // namespace

struct ScriptedServer::Impl {
  // One accepted connection as the server thread sees it.
  struct Conn {
    SocketFd fd = kNoSocketFd;
    std::size_t log = 0;  // index into logs
    std::string inbuf;    // bytes read but not yet taken by ReadRequest
    bool peerClosed = false;
  };

  std::vector<Script> scripts;
  Delivery delivery = Delivery::kAsWritten;
  SocketFd listenFd = kNoSocketFd;
  WakeSignal wake;
  std::uint16_t port = 0;
  std::thread thread;
  std::atomic<bool> stop{false};
  bool stopped = false;  // Stop() has joined the thread (guarded by stopMutex)
  std::mutex stopMutex;

  mutable std::mutex mutex;  // guards everything below
  mutable std::condition_variable changed;
  std::vector<ConnectionLog> logs;
  std::vector<std::string> requests;
  std::uint64_t counter = 0;
  std::uint64_t pendingArrivalAt = 0;  // a waiting connection was noticed, not yet accepted
  Clock::time_point pendingArrivalTime{};
  std::size_t scriptsDone = 0;

  std::uint64_t TickLocked() { return ++counter; }

  template <class F>
  void UpdateLog(const Conn& c, F&& f) {
    std::lock_guard<std::mutex> lock(mutex);
    f(logs[c.log]);
    changed.notify_all();
  }

  // Waits for events on fd (or only for the stop signal when fd is kNoSocketFd) at most timeoutMs
  // (< 0: until stopped). While a script runs, a connection waiting to be accepted is
  // noticed and its arrival numbered.
  bool ArrivalNoticed() {
    std::lock_guard<std::mutex> lock(mutex);
    return pendingArrivalAt != 0;
  }

  WaitResult Wait(SocketFd fd, short events, int timeoutMs, bool watchArrivals,
                  bool waitForArrival = false) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
      if (stop.load()) return WaitResult::kStopped;
      PollFd fds[3];
      std::size_t n = 0;
      fds[n++] = PollFd{wake.Fd(), POLLIN, 0};
      int fdSlot = -1;
      if (fd != kNoSocketFd) {
        fdSlot = static_cast<int>(n);
        fds[n++] = PollFd{fd, events, 0};
      }
      int listenSlot = -1;
      const bool noticed = ArrivalNoticed();
      if (watchArrivals && waitForArrival && noticed) return WaitResult::kArrived;
      if (watchArrivals && !noticed) {
        listenSlot = static_cast<int>(n);
        fds[n++] = PollFd{listenFd, POLLIN, 0};
      }
      int waitMs = -1;
      if (timeoutMs >= 0) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0) left = 0;
        waitMs = static_cast<int>(left);
      }
      int r = PollSockets(fds, n, waitMs);
      if (r < 0) {
        if (LastSocketError() == kErrInterrupted) continue;
        return WaitResult::kStopped;
      }
      if (stop.load() || (fds[0].revents & POLLIN)) return WaitResult::kStopped;
      // When the connection and the listener turn ready together, their order is
      // unknown: the connection's event (such as the client's close) counts first.
      const bool fdReady = fdSlot >= 0 && fds[fdSlot].revents != 0;
      if (listenSlot >= 0 && (fds[listenSlot].revents & POLLIN) && !fdReady) {
        std::lock_guard<std::mutex> lock(mutex);
        pendingArrivalAt = TickLocked();
        pendingArrivalTime = Clock::now();
      }
      if (fdReady) return WaitResult::kReady;
      if (watchArrivals && fd == kNoSocketFd && waitForArrival && ArrivalNoticed()) {
        return WaitResult::kArrived;
      }
      if (timeoutMs >= 0 && Clock::now() >= deadline) return WaitResult::kTimeout;
    }
  }

  void NoteClientClose(Conn& c, bool reset) {
    if (c.peerClosed) return;
    c.peerClosed = true;
    std::lock_guard<std::mutex> lock(mutex);
    ConnectionLog& log = logs[c.log];
    log.clientClosed = true;
    log.clientReset = reset;
    log.clientClosedAt = TickLocked();
    log.clientClosedTime = Clock::now();
    changed.notify_all();
  }

  // Reads whatever the client has sent, without waiting; notices its close.
  void Pump(Conn& c) {
    char buf[16384];
    while (!c.peerClosed) {
      const long r = ReceiveSome(c.fd, buf, sizeof buf);
      if (r > 0) {
        c.inbuf.append(buf, static_cast<std::size_t>(r));
        continue;
      }
      const int error = r < 0 ? LastSocketError() : 0;
      if (r == 0) {
        NoteClientClose(c, false);
      } else if (error == kErrInterrupted) {
        continue;
      } else if (!IsWouldBlock(error)) {
        NoteClientClose(c, true);
      }
      return;
    }
  }

  void DoReadRequest(Conn& c, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool timedOut = false;
    for (;;) {
      std::size_t end = c.inbuf.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::string request = c.inbuf.substr(0, end + 4);
        c.inbuf.erase(0, end + 4);
        Record(c, std::move(request), false);
        return;
      }
      if (c.peerClosed) break;
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        timedOut = true;
        break;
      }
      WaitResult w = Wait(c.fd, POLLIN, static_cast<int>(left), true);
      if (w == WaitResult::kStopped) break;
      if (w == WaitResult::kTimeout) {
        timedOut = true;
        break;
      }
      Pump(c);
    }
    std::string partial;
    partial.swap(c.inbuf);
    Record(c, std::move(partial), timedOut);
  }

  void Record(Conn& c, std::string request, bool timedOut) {
    std::lock_guard<std::mutex> lock(mutex);
    ConnectionLog& log = logs[c.log];
    if (timedOut) log.readRequestTimedOut = true;
    if (!request.empty()) {
      log.requests.push_back(request);
      requests.push_back(std::move(request));
    }
    changed.notify_all();
  }

  // Pause between pieces of a Trickle or Flood: false when the client closed the
  // connection meanwhile or the server is stopping.
  bool PauseOnConn(Conn& c, int ms) {
    WaitForPeerClose(c, ms);
    return !c.peerClosed && !stop.load();
  }

  // Writes bytes one at a time with a pause after each; false when the client
  // closed, the server stops or a write failed.
  bool SendBytewise(Conn& c, std::string_view bytes, int msBetween) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (!SendAll(c, bytes.substr(i, 1))) return false;
      if (i + 1 < bytes.size() && !PauseOnConn(c, msBetween)) return false;
    }
    return true;
  }

  void DoSend(Conn& c, const std::string& bytes) {
    if (delivery == Delivery::kByteAtATime) {
      SendBytewise(c, bytes, kByteDeliveryPauseMs);
    } else {
      SendAll(c, bytes);
    }
  }

  void DoFlood(Conn& c, const Step& step) {
    const bool untilNext = step.untilNextConnection;
    // With untilNext, a look at the listener before each piece (a wait of 0 ms) ends the
    // flood even while every write is taken.
    for (std::uint64_t i = 0; !stop.load(); ++i) {
      if (untilNext && Wait(kNoSocketFd, 0, 0, true, true) == WaitResult::kArrived) return;
      if (!SendAll(c, step.piece ? step.piece(i) : step.bytes, untilNext)) return;
      if (step.ms > 0 && !PauseOnConn(c, step.ms)) return;
    }
  }

  void DoRepeat(Conn& c, const Step& step) {
    for (std::uint64_t i = 0; i < step.times && !stop.load(); ++i) {
      if (!SendAll(c, step.bytes)) return;
    }
  }

  // Writes all of bytes; a failure is recorded. Returns whether all went out. With
  // untilNext, a wait for room also ends (returning false, no failure) once the next
  // connection has arrived.
  bool SendAll(Conn& c, std::string_view bytes, bool untilNext = false) {
    bool arrived = false;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const long r = SendSome(c.fd, bytes.data() + sent, bytes.size() - sent);
      if (r > 0) {
        sent += static_cast<std::size_t>(r);
        continue;
      }
      const int error = r < 0 ? LastSocketError() : 0;
      if (r < 0 && error == kErrInterrupted) continue;
      if (r < 0 && IsWouldBlock(error)) {
        const WaitResult w = Wait(c.fd, POLLOUT, -1, true, untilNext);
        arrived = w == WaitResult::kArrived;
        if (w == WaitResult::kStopped || arrived) break;
        continue;
      }
      if (r < 0 && (error == kErrPeerGone || error == kErrReset)) {
        NoteClientClose(c, error == kErrReset);
      }
      break;
    }
    UpdateLog(c, [&](ConnectionLog& l) {
      l.bytesSent += sent;
      if (sent < bytes.size() && !arrived) l.sendFailed = true;
    });
    return sent == bytes.size();
  }

  // Waits until the client closes the connection, timeoutMs pass (< 0: no limit) or
  // the server stops. Bytes the client sends meanwhile are kept for ReadRequest.
  void WaitForPeerClose(Conn& c, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    Pump(c);
    while (!c.peerClosed) {
      int left = -1;
      if (timeoutMs >= 0) {
        auto l =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (l <= 0) return;
        left = static_cast<int>(l);
      }
      if (Wait(c.fd, POLLIN, left, true) != WaitResult::kReady) return;
      Pump(c);
    }
  }

  void CloseConn(Conn& c, bool reset) {
    if (c.fd == kNoSocketFd) return;
    Pump(c);  // a close that already arrived counts as the client's
    {
      std::lock_guard<std::mutex> lock(mutex);
      ConnectionLog& log = logs[c.log];
      log.serverClosedAt = TickLocked();
      log.clientClosedFirst = log.clientClosed;
    }
    if (reset) {
      linger lg{1, 0};
      setsockopt(c.fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&lg), sizeof lg);
    } else {
      shutdown(c.fd, kShutWrite);
      // Unread input would turn close() into a reset: take it first.
      char buf[16384];
      std::size_t drained = 0;
      long r;
      while (drained < (std::size_t{1} << 22) && (r = ReceiveSome(c.fd, buf, sizeof buf)) > 0) {
        drained += static_cast<std::size_t>(r);
      }
    }
    CloseSocket(c.fd);
    c.fd = kNoSocketFd;
  }

  void RunScript(Conn& c, const Script& script) {
    for (const Step& step : script) {
      if (stop.load()) break;
      switch (step.kind) {
        case Step::Kind::kReadRequest:
          if (c.fd != kNoSocketFd) DoReadRequest(c, step.ms);
          break;
        case Step::Kind::kSend:
          if (c.fd != kNoSocketFd) DoSend(c, step.bytes);
          break;
        case Step::Kind::kTrickle:
          if (c.fd != kNoSocketFd) SendBytewise(c, step.bytes, step.ms);
          break;
        case Step::Kind::kFlood:
          if (c.fd != kNoSocketFd) DoFlood(c, step);
          break;
        case Step::Kind::kRepeat:
          if (c.fd != kNoSocketFd) DoRepeat(c, step);
          break;
        case Step::Kind::kPause:
          Wait(kNoSocketFd, 0, step.ms, true);
          break;
        case Step::Kind::kClose:
          CloseConn(c, false);
          break;
        case Step::Kind::kReset:
          CloseConn(c, true);
          break;
        case Step::Kind::kHoldOpen:
        case Step::Kind::kWaitForClientClose:
          if (c.fd != kNoSocketFd) WaitForPeerClose(c, step.ms);
          break;
        case Step::Kind::kWaitForNextConnection:
          Wait(kNoSocketFd, 0, step.ms, true, true);
          break;
      }
    }
    CloseConn(c, false);
  }

  void Serve() {
    std::size_t next = 0;
    while (!stop.load()) {
      WaitResult w = Wait(listenFd, POLLIN, -1, false);
      if (w != WaitResult::kReady) break;
#ifdef _WIN32
      const SocketFd fd = accept(listenFd, nullptr, nullptr);
      if (fd != kNoSocketFd) SetNonBlocking(fd);
#else
      const SocketFd fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
#endif
      if (fd == kNoSocketFd) continue;  // would block, aborted, interrupted: wait again
      Conn c;
      c.fd = fd;
      int one = 1;  // small writes go out at once, one segment each
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
      const bool scripted = next < scripts.size();
      {
        std::lock_guard<std::mutex> lock(mutex);
        ConnectionLog log;
        log.index = logs.size();
        log.scripted = scripted;
        if (pendingArrivalAt != 0) {
          log.arrivedAt = pendingArrivalAt;
          log.arrivedTime = pendingArrivalTime;
          pendingArrivalAt = 0;
        } else {
          log.arrivedAt = TickLocked();
          log.arrivedTime = Clock::now();
        }
        c.log = logs.size();
        logs.push_back(std::move(log));
        changed.notify_all();
      }
      if (scripted) {
        RunScript(c, scripts[next]);
      } else {
        CloseConn(c, false);
      }
      std::lock_guard<std::mutex> lock(mutex);
      logs[c.log].done = true;
      if (scripted) ++scriptsDone;
      ++next;
      changed.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex);
    changed.notify_all();
  }
};

ScriptedServer::ScriptedServer(std::vector<Script> scripts, Delivery delivery, std::uint16_t port)
    : impl_(std::make_unique<Impl>()) {
  impl_->scripts = std::move(scripts);
  impl_->delivery = delivery;
  StartSockets();
  impl_->listenFd = OpenTcpSocket();
  if (impl_->listenFd == kNoSocketFd) throw SysError("socket");
#ifndef _WIN32
  int one = 1;
  setsockopt(impl_->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#endif
  sockaddr_in addr = LoopbackAddress(port);
  if (bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(impl_->listenFd, 16) != 0) {
    auto e = SysError("bind/listen");
    CloseSocket(impl_->listenFd);
    throw e;
  }
  socklen_t len = sizeof addr;
  getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->port = ntohs(addr.sin_port);
  SetNonBlocking(impl_->listenFd);
  if (!impl_->wake.Open()) {
    auto e = SysError("wake signal");
    CloseSocket(impl_->listenFd);
    throw e;
  }
  impl_->thread = std::thread([impl = impl_.get()] { impl->Serve(); });
}

ScriptedServer::~ScriptedServer() { Stop(); }

void ScriptedServer::Stop() {
  std::lock_guard<std::mutex> lock(impl_->stopMutex);
  if (impl_->stopped) return;
  impl_->stopped = true;
  impl_->stop.store(true);
  impl_->wake.Signal();
  if (impl_->thread.joinable()) impl_->thread.join();
  CloseSocket(impl_->listenFd);
  impl_->wake.CloseSignal();
}

std::uint16_t ScriptedServer::Port() const noexcept { return impl_->port; }

bool ScriptedServer::WaitUntilDone(int timeoutMs) const {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  return impl_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [this] { return impl_->scriptsDone >= impl_->scripts.size(); });
}

std::vector<std::string> ScriptedServer::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

std::size_t ScriptedServer::ConnectionsAccepted() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->logs.size();
}

std::vector<ConnectionLog> ScriptedServer::Connections() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->logs;
}

}  // namespace testsupport
