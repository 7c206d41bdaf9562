#pragma once

#include <cstdint>
#include <string_view>

class HeaderList;

// The rules by which the client judges a reply: pure functions of the status line
// and the header block.

// The word after the first blank of the status line as a decimal integer; -1 when
// that word is missing or is no integer.
int ParseStatusCode(std::string_view statusLine);

// 300 to 399 except 304, or a Location header with a non-empty value, whatever the
// status.
bool IsRedirect(int statusCode, const HeaderList& headers);

enum class ReplyOutcome {
  kSkip,       // 100: another status line and header block follow
  kRedirect,   // failure: redirects are not followed
  kSuccess,    // 200 to 299
  kChallenge,  // failure: 401 or 407, no challenge is answered
  kFailure,    // every other status, -1 included
};

// The outcome in its order of precedence: 100, redirect, 200-299, 401/407, the rest.
ReplyOutcome DecideOutcome(int statusCode, const HeaderList& headers);

enum class BodyRule {
  kNone,        // a 204 reply: nothing after the header block is read
  kLength,      // a positive Content-Length: read that many bytes
  kChunked,     // Transfer-Encoding contains "chunked"
  kUntilClose,  // no, invalid or negative Content-Length: read until the close
  kEmpty,       // Content-Length 0
};

struct BodyPlan {
  BodyRule rule;
  std::int64_t length = 0;  // kLength only
};

// The body rules in their order. A Content-Length too large to represent counts as
// the largest length, which reads until the close in practice.
BodyPlan PlanBody(int statusCode, const HeaderList& headers);

// A chunk-size line: cut at the first blank, the rest read as a hexadecimal
// number; anything else (a chunk extension after ";" included, an empty line, a
// number too large) counts as 0.
std::uint64_t ParseChunkSize(std::string_view line);

// Whether the connection may stay open after the reply: not when the client saw
// the server close it, nor when Connection or Proxy-Connection is "close" (without
// regard to case, blanks around ignored).
bool KeepConnectionOpen(const HeaderList& headers, bool closeSeen);
