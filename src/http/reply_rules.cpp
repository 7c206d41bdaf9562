#include "http/reply_rules.h"

#include <limits>
#include <optional>

#include "http/header_list.h"
#include "http/text_util.h"

using http::ParseDecimal;

int ParseStatusCode(std::string_view statusLine) {
  const auto blank = statusLine.find(' ');
  if (blank == std::string_view::npos) return -1;
  std::string_view word = statusLine.substr(blank + 1);
  word = word.substr(0, word.find(' '));
  const auto value = ParseDecimal(word);
  if (!value || *value < std::numeric_limits<int>::min() ||
      *value > std::numeric_limits<int>::max()) {
    return -1;
  }
  return static_cast<int>(*value);
}

bool IsRedirect(int statusCode, const HeaderList& headers) {
  if (statusCode >= 300 && statusCode <= 399 && statusCode != 304) return true;
  return !headers.Value("Location").empty();
}

ReplyOutcome DecideOutcome(int statusCode, const HeaderList& headers) {
  if (statusCode == 100) return ReplyOutcome::kSkip;
  if (IsRedirect(statusCode, headers)) return ReplyOutcome::kRedirect;
  if (statusCode >= 200 && statusCode <= 299) return ReplyOutcome::kSuccess;
  if (statusCode == 401 || statusCode == 407) return ReplyOutcome::kChallenge;
  return ReplyOutcome::kFailure;
}

BodyPlan PlanBody(int statusCode, const HeaderList& headers) {
  if (statusCode == 204) return {BodyRule::kNone};
  const bool hasLength = headers.Has("Content-Length");
  const auto length = ParseDecimal(headers.Value("Content-Length"));
  if (hasLength && length && *length > 0) return {BodyRule::kLength, *length};
  if (headers.Value("Transfer-Encoding").find("chunked") != std::string::npos) {
    return {BodyRule::kChunked};
  }
  if (!hasLength || !length || *length < 0) return {BodyRule::kUntilClose};
  return {BodyRule::kEmpty};
}

std::uint64_t ParseChunkSize(std::string_view line) {
  line = line.substr(0, line.find(' '));
  if (line.empty()) return 0;
  std::uint64_t value = 0;
  for (const char c : line) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return 0;
    }
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) return 0;
    value = value * 16 + static_cast<std::uint64_t>(digit);
  }
  return value;
}

bool KeepConnectionOpen(const HeaderList& headers, bool closeSeen) {
  if (closeSeen) return false;
  return !http::IEquals(headers.Value("Connection"), "close") &&
         !http::IEquals(headers.Value("Proxy-Connection"), "close");
}
