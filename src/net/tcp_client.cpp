#include "net/tcp_client.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "net/errors.h"
#include "net/socket_errors.h"

namespace {

// Largest piece taken from the wire at once. The receive buffer holds at most one
// such piece on top of the line being assembled.
constexpr std::size_t kChunk = 32 * 1024;

[[noreturn]] void ThrowErrno(int err) { throw EIdSocketError(SocketErrorFromErrno(err)); }

// Waits for a connect that a signal interrupted to finish, then reports its result.
int FinishInterruptedConnect(int fd) {
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    int r = poll(&p, 1, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
  }
}

}  // namespace

struct TcpClient::Impl {
  int fd = -1;
  std::string buffer;  // received bytes; those before `start` are already taken
  std::size_t start = 0;
  bool closedGracefully = false;
  int readTimeoutMs = kDefaultReadTimeoutMs;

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
    if (fd < 0) throw EIdSocketError(kWsaEnotconn);
    WaitFor(POLLIN);
    if (start > 0) {  // keep the buffer compact: drop what was taken
      buffer.erase(0, start);
      start = 0;
    }
    const std::size_t old = buffer.size();
    buffer.resize(old + kChunk);
    ssize_t r;
    do {
      r = recv(fd, buffer.data() + old, kChunk, 0);
    } while (r < 0 && errno == EINTR);
    const int err = errno;
    buffer.resize(old + (r > 0 ? static_cast<std::size_t>(r) : 0));
    if (r > 0) return true;
    if (r == 0) {
      closedGracefully = true;
      return false;
    }
    const int code = SocketErrorFromErrno(err);
    if ((code == kWsaEconnaborted || code == kWsaEshutdown) && Buffered() > 0) {
      closedGracefully = true;  // the peer's close, with its last bytes still to be read
      return false;
    }
    throw EIdSocketError(code);
  }

  // Waits until the socket is ready for events (or has an error or the peer's close
  // to report), at most readTimeoutMs: a wait for data raises EIdReadTimeout, a
  // wait for room to write the socket error 10060.
  void WaitFor(short events) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMs);
    for (;;) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left < 0) left = 0;
      pollfd p{fd, events, 0};
      int r = poll(&p, 1, static_cast<int>(left));
      if (r > 0) return;  // ready, the close or an error: recv or send tells which
      if (r == 0) {
        if (events == POLLIN) throw EIdReadTimeout();
        throw EIdSocketError(kWsaEtimedout);
      }
      if (errno != EINTR) ThrowErrno(errno);
    }
  }
};

TcpClient::TcpClient() : impl_(std::make_unique<Impl>()) {}

TcpClient::~TcpClient() { Disconnect(); }

void TcpClient::Connect(const std::string& host, std::uint16_t port) {
  Disconnect();
  impl_->closedGracefully = false;

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  errno = 0;
  const int gai = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (gai != 0) throw EIdSocketError(SocketErrorFromGai(gai, errno));
  if (found == nullptr) throw EIdSocketError(kWsaHostNotFound);
  sockaddr_in addr = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  freeaddrinfo(found);
  addr.sin_port = htons(port);

  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) ThrowErrno(errno);
  int err = 0;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    err = errno == EINTR ? FinishInterruptedConnect(fd) : errno;
  }
  if (err != 0) {
    ::close(fd);
    ThrowErrno(err);
  }
  impl_->fd = fd;
}

void TcpClient::Disconnect() noexcept {
  if (impl_->fd >= 0) {
    ::close(impl_->fd);
    impl_->fd = -1;
  }
  impl_->buffer.clear();
  impl_->buffer.shrink_to_fit();
  impl_->start = 0;
}

bool TcpClient::Connected() const noexcept { return impl_->fd >= 0; }

bool TcpClient::ClosedGracefully() const noexcept { return impl_->closedGracefully; }

void TcpClient::Write(std::string_view data) {
  if (impl_->fd < 0) throw EIdSocketError(kWsaEnotconn);
  std::size_t sent = 0;
  while (sent < data.size()) {
    // Never blocking in send itself: each wait for room is bounded like a read.
    ssize_t r =
        send(impl_->fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r >= 0) {
      sent += static_cast<std::size_t>(r);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      impl_->WaitFor(POLLOUT);
    } else if (errno != EINTR) {
      ThrowErrno(errno);
    }
  }
}

void TcpClient::SetReadTimeout(int milliseconds) noexcept {
  impl_->readTimeoutMs = milliseconds > 0 ? milliseconds : kDefaultReadTimeoutMs;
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
