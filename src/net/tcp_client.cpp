#include "net/tcp_client.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/deadline.h"
#include "net/errors.h"
#include "net/receive_buffer.h"
#include "net/socket_errors.h"
#include "net/tcp_socket.h"

namespace {

using Clock = std::chrono::steady_clock;

// The first receive of a connection takes at most this much. Each receive that fills
// its piece (the data streams in faster than it is taken) makes the next piece four
// times larger, up to kReceivePiece; a short reply never needs a large block.
constexpr std::size_t kFirstReceivePiece = 64 * 1024;

// Once the system has dropped bytes for Discard, the next receive takes at most this
// much: what follows dropped data is mostly a line (a chunk-size line) and then more
// data to drop, which a larger piece would copy in only to drop it.
constexpr std::size_t kPieceAfterDiscard = 1024;

// Most bytes one system discard is asked to drop.
constexpr std::size_t kMaxDiscardPiece = std::size_t{1} << 30;

}  // namespace

struct TcpClient::Impl {
  net::Handle socket = net::kNone;
  ReceiveBuffer buffer;
  std::size_t piece = kFirstReceivePiece;  // most bytes the next receive takes
  bool closedGracefully = false;
  bool kernelDiscard = net::kCanDiscard;
  std::size_t kernelDiscardMinimum = kDefaultKernelDiscardMinimum;
  std::uint64_t droppedBySystem = 0;
  int readTimeoutMs = kDefaultReadTimeoutMs;
  int connectTimeoutMs = kDefaultConnectTimeoutMs;
  std::optional<Clock::time_point> deadline;

  // Receives the next piece from the wire into the buffer, waiting only when nothing
  // is there yet. Returns false at the peer's close.
  bool Fill() {
    char* room = nullptr;
    const std::size_t got = FromWire([&](int& code) {
      if (room == nullptr) room = buffer.Room(piece);
      return net::Receive(socket, room, piece, code);
    });
    if (got == 0) return false;
    buffer.Received(got);
    if (got == piece) piece = std::min(4 * piece, kReceivePiece);
    return true;
  }

  // Has the system drop up to size bytes from the wire (buffer empty), waiting only
  // when nothing is there yet. Returns the count dropped, 0 at the peer's close.
  std::size_t DropFromWire(std::size_t size) {
    const std::size_t dropped =
        FromWire([&](int& code) { return net::Discard(socket, size, code); });
    if (dropped > 0) piece = kPieceAfterDiscard;
    droppedBySystem += dropped;
    return dropped;
  }

  // One receive by take (a receive or a discard that never blocks, with the results
  // of net::Receive), waiting for data and retrying as needed: the count it
  // took, or 0 at the peer's close.
  template <typename Take>
  std::size_t FromWire(Take take) {
    if (closedGracefully) return 0;
    if (socket == net::kNone) throw EIdSocketError(kWsaEnotconn);
    CheckDeadline();  // a peer that always has more to send meets it here
    for (;;) {
      int code = 0;
      const std::ptrdiff_t r = take(code);
      if (r > 0) return static_cast<std::size_t>(r);
      if (r == 0) {
        closedGracefully = true;
        return 0;
      }
      if (code == kWsaEwouldblock) {
        WaitFor(false);
      } else if (code != kWsaEintr) {
        if ((code == kWsaEconnaborted || code == kWsaEshutdown) && !buffer.Buffered().empty()) {
          closedGracefully = true;  // the peer's close, with its last bytes still to be read
          return 0;
        }
        throw EIdSocketError(code);
      }
    }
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

  // Waits until the socket is ready to read (or to write) or has an error or the
  // peer's close to report, at most readTimeoutMs and at most until the deadline: a
  // wait for data raises EIdReadTimeout, a wait for room to write the socket error
  // 10060, and the deadline EIdReadTimeout.
  void WaitFor(bool forWrite) {
    CheckDeadline();
    const auto [end, atDeadline] = WaitEnd(readTimeoutMs);
    for (;;) {
      switch (net::Wait(socket, forWrite, MillisecondsUntil(end))) {
        case net::Readiness::kReady:
          return;  // ready, the close or an error: the receive or send tells which
        case net::Readiness::kTimedOut:
          if (!forWrite || atDeadline) throw EIdReadTimeout();
          throw EIdSocketError(kWsaEtimedout);
        case net::Readiness::kInterrupted:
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
    impl_->socket = net::Connect(host, port, MillisecondsUntil(end));
  } catch (const EIdSocketError& e) {
    if (atDeadline && e.LastError() == kWsaEtimedout) throw EIdReadTimeout();
    throw;
  }
  impl_->CheckDeadline();  // resolving may have used up the time
}

void TcpClient::Disconnect() noexcept {
  net::Close(impl_->socket);
  impl_->socket = net::kNone;
  impl_->buffer.Clear();
  impl_->piece = kFirstReceivePiece;
}

bool TcpClient::Connected() const noexcept { return impl_->socket != net::kNone; }

bool TcpClient::ClosedGracefully() const noexcept { return impl_->closedGracefully; }

void TcpClient::Write(std::string_view data) {
  if (impl_->socket == net::kNone) throw EIdSocketError(kWsaEnotconn);
  impl_->CheckDeadline();
  std::size_t sent = 0;
  while (sent < data.size()) {
    // Never blocking in send itself: each wait for room is bounded like a read.
    int code = 0;
    const std::ptrdiff_t r = net::Send(impl_->socket, data.data() + sent, data.size() - sent, code);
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
  ReceiveBuffer& buffer = impl_->buffer;
  std::size_t scanned = 0;  // waiting bytes already known to hold no LF
  for (;;) {
    const std::string_view waiting = buffer.Buffered();
    const std::size_t lf = waiting.find('\n', scanned);
    if (lf != std::string_view::npos) {
      if (lf > maxLength) throw EIdReadLnMaxLineLengthExceeded();
      std::size_t len = lf;
      if (len > 0 && waiting[len - 1] == '\r') --len;
      line.assign(waiting.data(), len);
      buffer.Skip(lf + 1);
      return true;
    }
    // Without a LF among them, maxLength + 1 bytes already decide.
    if (waiting.size() > maxLength) throw EIdReadLnMaxLineLengthExceeded();
    scanned = waiting.size();
    if (!impl_->Fill()) {
      line.assign(buffer.Take(buffer.Buffered().size()));
      return false;
    }
  }
}

std::string_view TcpClient::ReadView(std::size_t max) {
  ReceiveBuffer& buffer = impl_->buffer;
  if (max == 0 || (buffer.Buffered().empty() && !impl_->Fill())) return {};
  return buffer.Take(std::min(max, buffer.Buffered().size()));
}

std::uint64_t TcpClient::Discard(std::uint64_t count) {
  ReceiveBuffer& buffer = impl_->buffer;
  std::uint64_t done = std::min<std::uint64_t>(count, buffer.Buffered().size());
  buffer.Skip(static_cast<std::size_t>(done));
  while (done < count) {
    const std::uint64_t left = count - done;
    const bool bySystem = impl_->kernelDiscard && left >= impl_->kernelDiscardMinimum;
    const std::size_t size = static_cast<std::size_t>(
        std::min<std::uint64_t>(left, bySystem ? kMaxDiscardPiece : kReceivePiece));
    const std::size_t dropped = bySystem ? impl_->DropFromWire(size) : ReadView(size).size();
    if (dropped == 0) break;
    done += dropped;
  }
  return done;
}

void TcpClient::SetKernelDiscard(bool on, std::size_t minimum) noexcept {
  impl_->kernelDiscard = on && net::kCanDiscard;
  impl_->kernelDiscardMinimum = minimum > 0 ? minimum : 1;
}

std::uint64_t TcpClient::DroppedBySystem() const noexcept { return impl_->droppedBySystem; }
