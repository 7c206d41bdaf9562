#include "http/reply_reader.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "http/errors.h"
#include "net/errors.h"
#include "net/tcp_client.h"

namespace {

// Reads count bytes, handing them on straight from the receive buffer as they arrive
// while the sink wants them (wanting turns false once it says no), and dropping the
// rest; returns how many arrived before the server's close.
std::uint64_t CopyBytes(TcpClient& connection, std::uint64_t count, const BodySink& sink,
                        bool& wanting) {
  std::uint64_t done = 0;
  while (wanting && done < count) {
    const std::string_view piece = connection.ReadView(
        static_cast<std::size_t>(std::min<std::uint64_t>(count - done, TcpClient::kReceivePiece)));
    if (piece.empty()) return done;
    wanting = sink(piece);
    done += piece.size();
  }
  return done < count ? done + connection.Discard(count - done) : done;
}

void ReadChunked(TcpClient& connection, std::size_t maxLineLength, const BodySink& sink) {
  bool wanting = true;
  std::string line;
  for (;;) {
    line.clear();
    if (!connection.ReadLn(line, maxLineLength)) throw EIdConnClosedGracefully();
    const std::uint64_t size = ParseChunkSize(line);
    if (size == 0) break;
    if (CopyBytes(connection, size, sink, wanting) < size) throw EIdConnClosedGracefully();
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
              const BodySink& sink) {
  switch (plan.rule) {
    case BodyRule::kNone:
    case BodyRule::kEmpty:
      return;
    case BodyRule::kLength: {
      bool wanting = true;
      CopyBytes(connection, static_cast<std::uint64_t>(plan.length), sink, wanting);
      return;
    }
    case BodyRule::kChunked:
      ReadChunked(connection, maxLineLength, sink);
      return;
    case BodyRule::kUntilClose: {
      bool wanting = true;
      CopyBytes(connection, std::numeric_limits<std::uint64_t>::max(), sink, wanting);
      return;
    }
  }
}

BodySink KeepFirstBytes(std::string& out, std::size_t n) {
  const std::size_t room = std::string::npos - out.size();  // no wrap-around for a large n
  const std::size_t limit = out.size() + (n < room ? n : room);
  return [&out, limit](std::string_view piece) {
    if (out.size() < limit) out.append(piece.substr(0, limit - out.size()));
    return out.size() < limit;
  };
}
