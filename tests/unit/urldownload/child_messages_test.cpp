// The records a download's child reports to its parent: what the child writes the
// parent reads back, whatever pieces the pipe delivers it in.

#include "urldownload/child_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "urldownload/url_download.h"

namespace {

TEST(ChildMessages, RecordsComeBackWholeHoweverThePipeSplitsThem) {
  using urldownload::ChildReport;
  const std::string encoded =
      urldownload::EncodeRecord(ChildReport::kRedirectTarget,
                                urldownload::EncodeWide(L"http://127.0.0.1:8080/b")) +
      urldownload::EncodeRecord(ChildReport::kCacheFile,
                                urldownload::EncodeWide(L"C:\\cache\\\u017c.txt")) +
      urldownload::EncodeRecord(ChildReport::kProgress, urldownload::EncodeU32(0x80000001u));
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, encoded.size()}) {
    SCOPED_TRACE(piece);
    urldownload::RecordReader reader;
    std::vector<std::pair<ChildReport, std::string>> records;
    for (std::size_t at = 0; at < encoded.size(); at += piece) {
      reader.Append(encoded.data() + at, std::min(piece, encoded.size() - at));
      ChildReport type{};
      std::string payload;
      while (reader.Next(type, payload)) records.emplace_back(type, payload);
    }
    ASSERT_EQ(records.size(), 3u);
    EXPECT_FALSE(reader.Broken());
    EXPECT_EQ(records[0].first, ChildReport::kRedirectTarget);
    EXPECT_EQ(urldownload::DecodeWide(records[0].second), L"http://127.0.0.1:8080/b");
    EXPECT_EQ(urldownload::DecodeWide(records[1].second), L"C:\\cache\\\u017c.txt");
    EXPECT_EQ(records[2].first, ChildReport::kProgress);
    EXPECT_EQ(urldownload::DecodeU32(records[2].second), 0x80000001u);
  }
}

// The bytes on the pipe do not depend on the program's word size: a type byte, a
// 32-bit little-endian length, the payload.
TEST(ChildMessages, TheBytesAreTheSameForEveryWordSize) {
  using urldownload::ChildReport;
  EXPECT_EQ(urldownload::EncodeRecord(ChildReport::kProgress, urldownload::EncodeU32(0x0A0B0C0Du)),
            std::string("P\x04\x00\x00\x00\x0D\x0C\x0B\x0A", 9));
  EXPECT_EQ(urldownload::EncodeRecord(ChildReport::kCacheFile, urldownload::EncodeWide(L"\u017c")),
            std::string("C\x02\x00\x00\x00\x7C\x01", 7));
}

TEST(ChildMessages, ANumberIsExactlyFourBytes) {
  EXPECT_FALSE(urldownload::DecodeU32("abc").has_value());
  EXPECT_FALSE(urldownload::DecodeU32("abcde").has_value());
}

TEST(ChildMessages, ALengthPastTheBoundBreaksTheReader) {
  urldownload::RecordReader reader;
  const std::string header("S\x01\x00\x10\x00", 5);  // 1 MiB + 1
  reader.Append(header.data(), header.size());
  urldownload::ChildReport type{};
  std::string payload;
  EXPECT_FALSE(reader.Next(type, payload));
  EXPECT_TRUE(reader.Broken());
}

}  // namespace
