// The reply reader over a real loopback connection: the input is what a server sends,
// read the way the HTTP client reads a reply (status lines and header blocks until one
// that is not 100, then the body by its plan). The same bytes are read twice, once
// sent in one go and once in small pieces that each reach the reader alone; both reads
// must give the same reply, whatever way the bytes arrive.
//
// Input: the first byte chooses the piece size (1-64), the second the longest line
// accepted (0: the client's own 16384, else 4 times its value), the third the bytes
// the header blocks may take (0: the client's own bound, else 16 times its value), the
// rest is what the server sends.

#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "http/limits.h"
#include "http/reply_reader.h"
#include "net/errors.h"
#include "net/tcp_client.h"

namespace {

using fuzzsupport::Fail;

// Larger inputs only repeat what smaller ones show, and must fit the socket buffers.
constexpr std::size_t kMaxWireBytes = 64 * 1024;
// After this many pieces the rest goes in one write, to keep each input quick.
constexpr std::size_t kMaxPieces = 256;
// The server always ends with a close, so no read may ever wait this long.
constexpr int kReadTimeoutMs = 10000;

// A listening socket on 127.0.0.1, kept for the whole run.
struct Listener {
  int fd = -1;
  std::uint16_t port = 0;

  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      Fail("cannot listen on 127.0.0.1");
    }
    port = ntohs(addr.sin_port);
  }
};

// The client's own descriptor of the connection whose server end is serverFd: the
// socket whose local address is serverFd's peer. The client opened it just before.
int FindClientDescriptor(int serverFd) {
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  if (getpeername(serverFd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return -1;
  for (int fd = 0; fd < serverFd + 16; ++fd) {
    sockaddr_in local{};
    socklen_t l = sizeof local;
    if (fd != serverFd && getsockname(fd, reinterpret_cast<sockaddr*>(&local), &l) == 0 &&
        l == sizeof local && local.sin_family == AF_INET && local.sin_port == peer.sin_port &&
        local.sin_addr.s_addr == peer.sin_addr.s_addr) {
      return fd;
    }
  }
  return -1;
}

int Unread(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

// The server's side: sends the bytes, in pieces when pieceSize is not 0, then closes
// its side. Before each further piece it waits until the client has taken everything
// sent so far, so each of the client's reads returns exactly one piece.
void Serve(int serverFd, int clientFd, std::string_view bytes, std::size_t pieceSize,
           const std::atomic<bool>& readerDone) {
  std::size_t pieces = 0;
  while (!bytes.empty() && !readerDone) {
    const bool whole = pieceSize == 0 || pieces == kMaxPieces;
    const std::size_t n = whole ? bytes.size() : std::min(pieceSize, bytes.size());
    const ssize_t sent = send(serverFd, bytes.data(), n, MSG_NOSIGNAL);
    if (sent <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
    ++pieces;
    if (!whole) {
      while (!readerDone && Unread(clientFd) > 0) std::this_thread::yield();
    }
  }
  shutdown(serverFd, SHUT_WR);
}

// What the reader made of the bytes.
struct Reading {
  std::vector<std::string> statusLines;
  std::vector<std::pair<std::string, std::string>> headers;  // of the last header block
  bool closedInHead = false;
  std::string body;
  std::string error;  // class name and message; empty when the reading ended well

  bool operator==(const Reading&) const = default;
};

struct ReadLimits {
  std::size_t maxLineLength;
  std::size_t headerBytes;
};

void ReadReply(TcpClient& client, const ReadLimits& limits, std::size_t wireSize, Reading& out) {
  ReplyHead head;
  HeadBudget budget(limits.headerBytes);
  do {
    head = ReadReplyHead(client, limits.maxLineLength, budget);
    out.statusLines.push_back(head.statusLine);
  } while (head.statusCode == 100);
  out.headers = head.headers.Entries();
  out.closedInHead = head.closedInHead;
  if (head.closedInHead && head.statusCode >= 200 && head.statusCode <= 299) return;

  const BodyPlan plan = PlanBody(head.statusCode, head.headers);
  ReadBody(client, plan, limits.maxLineLength, [&](std::string_view piece) {
    if (piece.empty()) Fail("the body sink got an empty piece");
    out.body.append(piece);
    if (out.body.size() > wireSize) Fail("the body is longer than what the server sent");
    return true;
  });
  switch (plan.rule) {
    case BodyRule::kNone:
    case BodyRule::kEmpty:
      if (!out.body.empty()) Fail("a body was read where the plan has none");
      break;
    case BodyRule::kLength:
      if (out.body.size() > static_cast<std::uint64_t>(plan.length)) {
        Fail("more body than its Content-Length");
      }
      break;
    case BodyRule::kUntilClose:
      if (!client.ClosedGracefully()) Fail("a body read until the close ended before it");
      break;
    case BodyRule::kChunked:
      break;
  }
}

Reading ReadThroughLoopback(const Listener& listener, std::string_view wire, std::size_t pieceSize,
                            const ReadLimits& limits) {
  Reading reading;
  TcpClient client;
  client.SetReadTimeout(kReadTimeoutMs);
  client.Connect("127.0.0.1", listener.port);
  const int serverFd = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (serverFd < 0) Fail("accept failed");
  const int clientFd = pieceSize != 0 ? FindClientDescriptor(serverFd) : -1;
  if (pieceSize != 0 && clientFd < 0) Fail("cannot find the client's descriptor");

  std::atomic<bool> readerDone{false};
  std::thread server(Serve, serverFd, clientFd, wire, pieceSize, std::cref(readerDone));
  struct Finish {  // also when an unexpected exception leaves: the fuzzer reports it
    std::atomic<bool>& done;
    std::thread& server;
    int fd;
    ~Finish() {
      done = true;
      server.join();
      ::close(fd);
    }
  } finish{readerDone, server, serverFd};

  try {
    ReadReply(client, limits, wire.size(), reading);
  } catch (const EIdReadTimeout&) {
    Fail("the reader waited for bytes after the server had closed");
  } catch (const EIdException& e) {
    reading.error = std::string(e.ClassName()) + ": " + e.Message();
  }
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size - 3 > kMaxWireBytes) return 0;
  static const Listener listener;
  const std::size_t pieceSize = 1 + data[0] % 64;
  const ReadLimits limits{data[1] == 0 ? 16384 : 4u * data[1],
                          data[2] == 0 ? http::kMaxHeaderBlockBytes : 16u * data[2]};
  const std::string_view wire(reinterpret_cast<const char*>(data) + 3, size - 3);

  const Reading whole = ReadThroughLoopback(listener, wire, 0, limits);
  const Reading pieces = ReadThroughLoopback(listener, wire, pieceSize, limits);
  if (!(whole == pieces)) Fail("the reply read differs when its bytes arrive in pieces");
  return 0;
}
