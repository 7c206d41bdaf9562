#include "net/tcp_client.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "net/errors.h"
#include "net/socket_errors.h"
#include "net/tcp_socket.h"

namespace {

using Clock = std::chrono::steady_clock;

// Largest piece taken from the wire at once. The receive buffer holds at most one
// such piece on top of the line being assembled.
constexpr std::size_t kChunk = 32 * 1024;

}  // namespace

struct TcpClient::Impl {
  tcp_socket::Handle socket = tcp_socket::kNone;
  std::string buffer;  // received bytes; those before `start` are already taken
  std::size_t start = 0;
  bool closedGracefully = false;
  int readTimeoutMs = kDefaultReadTimeoutMs;
  int connectTimeoutMs = kDefaultConnectTimeoutMs;
  std::optional<Clock::time_point> deadline;

  std::size_t Buffered() const { return buffer.size() - start; }

  // Marks the next n buffered bytes as taken; an emptied buffer starts afresh.
  void Skip(std::size_t n) {
    start += n;
    if (start == buffer.size()) {
      buffer.clear();
      start = 0;
    }
  }

  void Take(std::string& out, std::size_t n) {
    out.append(buffer, start, n);
    Skip(n);
  }

  // Waits for data and appends the next piece from the wire to the buffer. Returns
  // false at the peer's close.
  bool Fill() {
    if (closedGracefully) return false;
    if (socket == tcp_socket::kNone) throw EIdSocketError(kWsaEnotconn);
    CheckDeadline();  // a peer that always has more to send meets it here
    WaitFor(false);
    if (start > 0) {  // keep the buffer compact: drop what was taken
      buffer.erase(0, start);
      start = 0;
    }
    const std::size_t old = buffer.size();
    buffer.resize(old + kChunk);
    std::ptrdiff_t r;
    int code = 0;
    do {
      r = tcp_socket::Receive(socket, buffer.data() + old, kChunk, code);
    } while (r < 0 && code == kWsaEintr);
    buffer.resize(old + (r > 0 ? static_cast<std::size_t>(r) : 0));
    if (r > 0) return true;
    if (r == 0) {
      closedGracefully = true;
      return false;
    }
    if ((code == kWsaEconnaborted || code == kWsaEshutdown) && Buffered() > 0) {
      closedGracefully = true;  // the peer's close, with its last bytes still to be read
      return false;
    }
    throw EIdSocketError(code);
  }

  void CheckDeadline() const {
    if (deadline && Clock::now() >= *deadline) throw EIdReadTimeout();
  }

  // The end of a wait of at most ms from now, and whether the deadline ends it first.
  std::pair<Clock::time_point, bool> WaitEnd(int ms) const {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    if (deadline && *deadline <= end) return {*deadline, true};
    return {end, false};
  }

  // Rounded up, so that a wait that runs out has reached its end.
  static int MsUntil(Clock::time_point end) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
  }

  // Waits until the socket is ready to read (or to write) or has an error or the
  // peer's close to report, at most readTimeoutMs and at most until the deadline: a
  // wait for data raises EIdReadTimeout, a wait for room to write the socket error
  // 10060, and the deadline EIdReadTimeout.
  void WaitFor(bool forWrite) {
    CheckDeadline();
    const auto [end, atDeadline] = WaitEnd(readTimeoutMs);
    for (;;) {
      switch (tcp_socket::Wait(socket, forWrite, MsUntil(end))) {
        case tcp_socket::Readiness::kReady:
          return;  // ready, the close or an error: the receive or send tells which
        case tcp_socket::Readiness::kTimedOut:
          if (!forWrite || atDeadline) throw EIdReadTimeout();
          throw EIdSocketError(kWsaEtimedout);
        case tcp_socket::Readiness::kInterrupted:
          break;
      }
    }
  }
};

TcpClient::TcpClient() : impl_(std::make_unique<Impl>()) {}

TcpClient::~TcpClient() { Disconnect(); }

void TcpClient::Connect(const std::string& host, std::uint16_t port) {
  Disconnect();
  impl_->closedGracefully = false;

  impl_->CheckDeadline();
  const auto [end, atDeadline] = impl_->WaitEnd(impl_->connectTimeoutMs);
  try {
    impl_->socket = tcp_socket::Connect(host, port, Impl::MsUntil(end));
  } catch (const EIdSocketError& e) {
    if (atDeadline && e.LastError() == kWsaEtimedout) throw EIdReadTimeout();
    throw;
  }
  impl_->CheckDeadline();  // resolving may have used up the time
}

void TcpClient::Disconnect() noexcept {
  tcp_socket::Close(impl_->socket);
  impl_->socket = tcp_socket::kNone;
  impl_->buffer.clear();
  impl_->buffer.shrink_to_fit();
  impl_->start = 0;
}

bool TcpClient::Connected() const noexcept { return impl_->socket != tcp_socket::kNone; }

bool TcpClient::ClosedGracefully() const noexcept { return impl_->closedGracefully; }

void TcpClient::Write(std::string_view data) {
  if (impl_->socket == tcp_socket::kNone) throw EIdSocketError(kWsaEnotconn);
  impl_->CheckDeadline();
  std::size_t sent = 0;
  while (sent < data.size()) {
    // Never blocking in send itself: each wait for room is bounded like a read.
    int code = 0;
    const std::ptrdiff_t r =
        tcp_socket::Send(impl_->socket, data.data() + sent, data.size() - sent, code);
    if (r >= 0) {
      sent += static_cast<std::size_t>(r);
    } else if (code == kWsaEwouldblock) {
      impl_->WaitFor(true);
    } else if (code != kWsaEintr) {
      throw EIdSocketError(code);
    }
  }
}

void TcpClient::SetReadTimeout(int milliseconds) noexcept {
  impl_->readTimeoutMs = milliseconds > 0 ? milliseconds : kDefaultReadTimeoutMs;
}

void TcpClient::SetConnectTimeout(int milliseconds) noexcept {
  impl_->connectTimeoutMs = milliseconds > 0 ? milliseconds : kDefaultConnectTimeoutMs;
}

void TcpClient::SetDeadline(
    std::optional<std::chrono::steady_clock::time_point> deadline) noexcept {
  impl_->deadline = deadline;
}

bool TcpClient::ReadLn(std::string& line, std::size_t maxLength) {
  line.clear();
  std::size_t scanned = 0;  // bytes after start already known to hold no LF
  for (;;) {
    const char* base = impl_->buffer.data() + impl_->start;
    const std::size_t avail = impl_->Buffered();
    std::size_t lf = scanned;
    while (lf < avail && base[lf] != '\n') ++lf;
    if (lf < avail) {
      if (lf > maxLength) throw EIdReadLnMaxLineLengthExceeded();
      std::size_t len = lf;
      if (len > 0 && base[len - 1] == '\r') --len;
      line.assign(base, len);
      impl_->Skip(lf + 1);
      return true;
    }
    // Without a LF among them, maxLength + 1 bytes already decide.
    if (avail > maxLength) throw EIdReadLnMaxLineLengthExceeded();
    scanned = avail;
    if (!impl_->Fill()) {
      impl_->Take(line, impl_->Buffered());
      return false;
    }
  }
}

std::size_t TcpClient::ReadBytes(std::string& out, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    if (impl_->Buffered() == 0 && !impl_->Fill()) break;
    const std::size_t n = std::min(count - got, impl_->Buffered());
    impl_->Take(out, n);
    got += n;
  }
  return got;
}

std::size_t TcpClient::ReadSome(std::string& out, std::size_t max) {
  if (max == 0) return 0;
  if (impl_->Buffered() == 0 && !impl_->Fill()) return 0;
  const std::size_t n = std::min(max, impl_->Buffered());
  impl_->Take(out, n);
  return n;
}
