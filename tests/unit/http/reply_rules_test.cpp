#include "http/reply_rules.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "http/header_list.h"

namespace {

HeaderList Headers(std::initializer_list<const char*> lines) {
  HeaderList h;
  for (const char* line : lines) h.AddLine(line);
  return h;
}

TEST(HeaderList, NamesIgnoreCaseFirstOccurrenceCountsContinuationsJoin) {
  const HeaderList h = Headers({
      "Content-Length:  12 ",
      "content-length: 99",
      "X-Long: first",
      " second",
      "\tthird  ",
      "Set-Cookie: a=1",
      "SET-COOKIE: b=2",
      "Empty:",
      "NoColon",
  });
  EXPECT_EQ(h.Value("CONTENT-LENGTH"), "12");
  EXPECT_EQ(h.Value("x-long"), "first second third");
  EXPECT_EQ(h.Values("set-cookie"), (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_TRUE(h.Has("Empty"));
  EXPECT_EQ(h.Value("Empty"), "");
  EXPECT_FALSE(h.Has("Missing"));
  EXPECT_EQ(h.Value("Missing"), "");
}

TEST(ReplyRules, StatusCodeIsTheWordAfterTheFirstBlank) {
  const std::pair<const char*, int> cases[] = {
      {"HTTP/1.1 200 OK", 200},
      {"HTTP/1.0 404", 404},
      {"HTTP/1.1 404 Not Found", 404},
      {"HTTP/1.1", -1},
      {"HTTP/1.1 OK", -1},
      {"HTTP/1.1 20x OK", -1},
      {"HTTP/1.1  200 OK", -1},
      {"", -1},
      {"HTTP/1.1 99999999999 Big", -1},
  };
  for (const auto& [line, code] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(ParseStatusCode(line), code);
  }
}

TEST(ReplyRules, OutcomeFollowsItsOrderOfPrecedence) {
  const HeaderList none;
  const HeaderList location = Headers({"Location: http://elsewhere/"});
  const HeaderList emptyLocation = Headers({"Location:   "});
  struct Case {
    int status;
    const HeaderList& headers;
    ReplyOutcome outcome;
  };
  const Case cases[] = {
      {100, none, ReplyOutcome::kSkip},         {100, location, ReplyOutcome::kSkip},
      {101, none, ReplyOutcome::kFailure},      {200, none, ReplyOutcome::kSuccess},
      {204, none, ReplyOutcome::kSuccess},      {299, none, ReplyOutcome::kSuccess},
      {200, location, ReplyOutcome::kRedirect}, {200, emptyLocation, ReplyOutcome::kSuccess},
      {301, none, ReplyOutcome::kRedirect},     {302, none, ReplyOutcome::kRedirect},
      {304, none, ReplyOutcome::kFailure},      {304, location, ReplyOutcome::kRedirect},
      {399, none, ReplyOutcome::kRedirect},     {401, none, ReplyOutcome::kChallenge},
      {407, none, ReplyOutcome::kChallenge},    {401, location, ReplyOutcome::kRedirect},
      {404, none, ReplyOutcome::kFailure},      {599, none, ReplyOutcome::kFailure},
      {-1, none, ReplyOutcome::kFailure},       {700, none, ReplyOutcome::kFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(DecideOutcome(c.status, c.headers), c.outcome);
  }
}

TEST(ReplyRules, BodyRulesInTheirOrder) {
  struct Case {
    int status;
    HeaderList headers;
    BodyRule rule;
    std::int64_t length;
  };
  const Case cases[] = {
      {200, Headers({"Content-Length: 5"}), BodyRule::kLength, 5},
      {200, Headers({"Content-Length:  7 "}), BodyRule::kLength, 7},
      {200, Headers({"Content-Length: 5", "Transfer-Encoding: chunked"}), BodyRule::kLength, 5},
      {200, Headers({"Content-Length: 0", "Transfer-Encoding: chunked"}), BodyRule::kChunked, 0},
      {200, Headers({"Transfer-Encoding: gzip, chunked"}), BodyRule::kChunked, 0},
      {200, Headers({"Transfer-Encoding: Chunked"}), BodyRule::kUntilClose, 0},
      {200, Headers({}), BodyRule::kUntilClose, 0},
      {200, Headers({"Content-Length: abc"}), BodyRule::kUntilClose, 0},
      {200, Headers({"Content-Length: -3"}), BodyRule::kUntilClose, 0},
      {200, Headers({"Content-Length: +3"}), BodyRule::kUntilClose, 0},
      {200, Headers({"Content-Length: 0"}), BodyRule::kEmpty, 0},
      {204, Headers({"Content-Length: 5"}), BodyRule::kNone, 0},
      {200, Headers({"Content-Length: 99999999999999999999999"}), BodyRule::kLength, INT64_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " " << c.headers.Entries().size());
    const BodyPlan plan = PlanBody(c.status, c.headers);
    EXPECT_EQ(plan.rule, c.rule);
    if (c.rule == BodyRule::kLength) {
      EXPECT_EQ(plan.length, c.length);
    }
  }
}

TEST(ReplyRules, ChunkSizeLines) {
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"3", 3},
      {"0e", 14},
      {"1A", 26},
      {"ff", 255},
      {"10 ; x", 16},
      {"10 junk", 16},
      {"5;ext", 0},
      {"", 0},
      {" 5", 0},
      {"0x5", 0},
      {"g", 0},
      {"-1", 0},
      {"FFFFFFFFFFFFFFFF", UINT64_MAX},
      {"10000000000000000", 0},
  };
  for (const auto& [line, size] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(ParseChunkSize(line), size);
  }
}

TEST(ReplyRules, PersistenceRule) {
  EXPECT_TRUE(KeepConnectionOpen(Headers({}), false));
  EXPECT_TRUE(KeepConnectionOpen(Headers({"Connection: keep-alive"}), false));
  EXPECT_FALSE(KeepConnectionOpen(Headers({}), true));
  EXPECT_FALSE(KeepConnectionOpen(Headers({"Connection:  CLOSE "}), false));
  EXPECT_FALSE(KeepConnectionOpen(Headers({"Proxy-Connection: Close"}), false));
  EXPECT_TRUE(KeepConnectionOpen(Headers({"Connection: close, x"}), false));
  EXPECT_TRUE(KeepConnectionOpen(Headers({"Connection: keep-alive", "Connection: close"}), false));
}

}  // namespace
