#include "http/reply_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeepFirstBytes, KeepsUpToTheBoundAppendingToWhatIsThere) {
  const std::pair<std::size_t, const char*> cases[] = {
      {0, ">"}, {3, ">abc"}, {6, ">abcdef"}, {7, ">abcdef"}, {std::string::npos, ">abcdef"}};
  for (const auto& [n, expected] : cases) {
    SCOPED_TRACE(n);
    std::string out = ">";
    const BodySink sink = KeepFirstBytes(out, n);
    sink("abcd");
    sink("ef");
    EXPECT_EQ(out, expected);
  }
}

}  // namespace
