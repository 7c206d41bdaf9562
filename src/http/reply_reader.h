#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "http/header_list.h"
#include "http/reply_rules.h"

class TcpClient;

// Receives the reply body piece by piece, so that a caller can keep only what it
// needs instead of the whole body. Returns whether it wants more: once it says no, the
// client still reads the body to its end, by the same rules, but hands nothing more
// on and drops the rest without copying it where the system allows.
using BodySink = std::function<bool(std::string_view piece)>;

// A body sink that keeps the first n bytes of the body in out (appending) and wants
// no more once it has them, so that a caller can read a body of any size in bounded
// memory.
BodySink KeepFirstBytes(std::string& out, std::size_t n);

// One status line and the header block after it.
struct ReplyHead {
  std::string statusLine;  // as received, without its line break
  int statusCode = -1;
  HeaderList headers;
  // The server closed the connection inside the header block, after the status
  // line and at least one further byte: the block ended at the close.
  bool closedInHead = false;
};

// What is left of the bytes that the header blocks of one exchange may take
// (http::kMaxHeaderBlockBytes), shared by its interim replies and its final one.
class HeadBudget {
 public:
  explicit HeadBudget(std::size_t bytes) : left_(bytes) {}
  // Takes one line read off the wire; raises EIdMaxHeaderSizeExceeded beyond the
  // bound. Each line counts with two bytes for its line break.
  void Take(std::string_view line);

 private:
  std::size_t left_;
};

// Reads a status line and its header block; a line ends at LF, a CR before it is
// dropped. Raises EIdConnClosedGracefully when the server closes the connection
// before the status line is complete or right after it,
// EIdReadLnMaxLineLengthExceeded for a line longer than maxLineLength and
// EIdMaxHeaderSizeExceeded once the lines outgrow the budget.
ReplyHead ReadReplyHead(TcpClient& connection, std::size_t maxLineLength, HeadBudget& budget);

// Reads a body by plan, handing it to sink piece by piece (never more than a read
// buffer at a time) while the sink wants more, and the rest to the connection's
// Discard: only body bytes, never a chunk-size line or a byte after the body. A Content-Length body
// cut short by the close ends quietly; a chunked body cut short before the line after its last
// chunk raises EIdConnClosedGracefully.
void ReadBody(TcpClient& connection, const BodyPlan& plan, std::size_t maxLineLength,
              const BodySink& sink);
