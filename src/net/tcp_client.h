#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A blocking IPv4 TCP client with a receive buffer: what the HTTP client needs of
// the wire. Every failure of the system calls is raised as EIdSocketError with the
// code of the socket-error table; a wait for data that outlasts the read timeout
// raises EIdReadTimeout, a wait for room to write that outlasts it the socket error
// 10060. Writing to a connection the peer has closed never raises SIGPIPE.
// A deadline, when set, bounds everything after it together: each wait lasts at
// most until the deadline, and once it has passed every connect, read and write
// raises EIdReadTimeout, even while the peer keeps sending.
class TcpClient {
 public:
  // Bound of every wait on the peer when no other read timeout is set: a silent
  // server must not freeze the program forever.
  static constexpr int kDefaultReadTimeoutMs = 60000;
  // Bound of a connect attempt unless another is set, as the native platform's own.
  static constexpr int kDefaultConnectTimeoutMs = 21000;
  // Most bytes one receive takes from the wire (a connection starts with smaller
  // pieces and reaches this one while data streams in). The receive buffer holds at
  // most one such piece on top of the line being assembled. Why this size:
  // bench/README.md.
  static constexpr std::size_t kReceivePiece = 1024 * 1024;

  TcpClient();
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Resolves host anew (IPv4 only) and connects to the first address on port. The
  // connect gives up after the connect timeout with EIdSocketError 10060. Closes an
  // earlier connection first and empties the receive buffer.
  void Connect(const std::string& host, std::uint16_t port);
  // Closes the socket; harmless when nothing is open.
  void Disconnect() noexcept;
  // True while a socket is open, even when the peer has closed its side.
  bool Connected() const noexcept;
  // True once a read has seen the peer's close (end of stream, or a failed receive
  // with 10053/10058 while buffered bytes were still waiting).
  bool ClosedGracefully() const noexcept;

  // Hands all of data to the connection. Each wait for room in the socket's buffer
  // is bounded by the read timeout; a server that takes nothing for that long gives
  // EIdSocketError 10060 ("Connection timed out.").
  void Write(std::string_view data);

  // Bound, in milliseconds, of each wait on the peer (for further data, or for room
  // to write); 0 restores the default.
  void SetReadTimeout(int milliseconds) noexcept;
  // Bound, in milliseconds, of a connect attempt; 0 restores the default.
  void SetConnectTimeout(int milliseconds) noexcept;
  // Sets or clears (nullopt) the deadline described above; it outlives Connect and
  // Disconnect.
  void SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) noexcept;

  // Reads one line that ends at LF; the LF and a CR directly before it are dropped.
  // Up to maxLength bytes before the LF (a CR counted) are accepted; more raise
  // EIdReadLnMaxLineLengthExceeded. Returns false when the peer closed the
  // connection before a LF arrived: line then holds the bytes that did arrive.
  bool ReadLn(std::string& line, std::size_t maxLength);
  // Reads whatever is buffered or else the next piece from the wire, at most max
  // bytes, and returns a view of them in the receive buffer, valid until the next
  // call on this client: no copy is made. Empty only at the peer's close (or for a
  // max of 0). A receive is tried first; the wait for data comes only when nothing
  // is there yet.
  std::string_view ReadView(std::size_t max);
  // Reads up to count bytes and drops them; returns how many there were before the
  // peer's close (less than count only at the close). Every wait and bound is that of
  // a read. Bytes already received are dropped first; while at least the kernel
  // discard minimum of them remain, and where the system can (unless
  // SetKernelDiscard(false)), the system drops them without copying them in, never a
  // byte beyond count; fewer are received and dropped.
  std::uint64_t Discard(std::uint64_t count);
  // Whether Discard lets the system drop bytes (the default where it can) or receives
  // and drops them as reads do, and from how many remaining bytes on: both give the
  // same result. Below the default minimum, receiving the bytes with the next ones
  // costs less than the system calls of dropping them apart (bench/README.md).
  static constexpr std::size_t kDefaultKernelDiscardMinimum = 128 * 1024;
  void SetKernelDiscard(bool on, std::size_t minimum = kDefaultKernelDiscardMinimum) noexcept;
  // How many bytes the system has dropped for Discard on this client in all.
  std::uint64_t DroppedBySystem() const noexcept;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
