#include "http/reply_reader.h"

#include <algorithm>
#include <cstdint>

#include "http/errors.h"
#include "net/errors.h"
#include "net/tcp_client.h"

namespace {

constexpr std::size_t kPieceSize = 64 * 1024;

// Reads count bytes through piece (one buffer for the whole body), handing them on
// as they arrive; returns how many arrived before the server's close.
std::uint64_t CopyBytes(TcpClient& connection, std::uint64_t count, std::string& piece,
                        const TIdBodySink& sink) {
  std::uint64_t done = 0;
  while (done < count) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, kPieceSize));
    piece.clear();
    const std::size_t got = connection.ReadBytes(piece, want);
    if (got > 0) sink(piece);
    done += got;
    if (got < want) break;
  }
  return done;
}

void ReadChunked(TcpClient& connection, std::size_t maxLineLength, std::string& piece,
                 const TIdBodySink& sink) {
  std::string line;
  for (;;) {
    line.clear();
    if (!connection.ReadLn(line, maxLineLength)) throw EIdConnClosedGracefully();
    const std::uint64_t size = ParseChunkSize(line);
    if (size == 0) break;
    if (CopyBytes(connection, size, piece, sink) < size) throw EIdConnClosedGracefully();
    line.clear();
    if (!connection.ReadLn(line, maxLineLength)) throw EIdConnClosedGracefully();
  }
  // One line after the last chunk: the end of the body (a longer trailer stays unread).
  line.clear();
  if (!connection.ReadLn(line, maxLineLength)) throw EIdConnClosedGracefully();
}

}  // namespace

void HeadBudget::Take(std::string_view line) {
  const std::size_t bytes = line.size() + 2;
  if (bytes > left_) throw EIdMaxHeaderSizeExceeded();
  left_ -= bytes;
}

ReplyHead ReadReplyHead(TcpClient& connection, std::size_t maxLineLength, HeadBudget& budget) {
  ReplyHead head;
  if (!connection.ReadLn(head.statusLine, maxLineLength)) throw EIdConnClosedGracefully();
  budget.Take(head.statusLine);
  head.statusCode = ParseStatusCode(head.statusLine);

  bool anyByteAfterStatus = false;
  std::string line;
  for (;;) {
    line.clear();
    const bool complete = connection.ReadLn(line, maxLineLength);
    budget.Take(line);
    if (!complete) {
      if (!anyByteAfterStatus && line.empty()) throw EIdConnClosedGracefully();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      head.headers.AddLine(line);
      head.closedInHead = true;
      return head;
    }
    anyByteAfterStatus = true;
    if (line.empty()) return head;
    head.headers.AddLine(line);
  }
}

void ReadBody(TcpClient& connection, const BodyPlan& plan, std::size_t maxLineLength,
              const TIdBodySink& sink) {
  if (plan.rule == BodyRule::kNone || plan.rule == BodyRule::kEmpty) return;
  std::string piece;
  piece.reserve(kPieceSize);
  switch (plan.rule) {
    case BodyRule::kNone:
    case BodyRule::kEmpty:
      return;
    case BodyRule::kLength:
      CopyBytes(connection, static_cast<std::uint64_t>(plan.length), piece, sink);
      return;
    case BodyRule::kChunked:
      ReadChunked(connection, maxLineLength, piece, sink);
      return;
    case BodyRule::kUntilClose:
      for (;;) {
        piece.clear();
        if (connection.ReadSome(piece, kPieceSize) == 0) return;
        sink(piece);
      }
  }
}
