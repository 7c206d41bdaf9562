// The records between a download's parent and its child: what one side writes the
// other reads back, whatever pieces the pipe delivers it in, and nothing else is
// taken for a request.

#include "urldownload/child_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "urldownload/url_download.h"

namespace {

using urldownload::ChildRequest;

ChildRequest SampleRequest() {
  ChildRequest request;
  request.url = "http://127.0.0.1:8080/testy/metoda1.txt";
  request.path = std::string("C:\\Program \x83\x5C\\.metoda1.txt.AbC123.part");
  return request;
}

TEST(ChildMessages, RecordsComeBackWholeHoweverThePipeSplitsThem) {
  using urldownload::ChildReport;
  const std::string encoded =
      urldownload::EncodeRecord(ChildReport::kRequest,
                                urldownload::EncodeRequest(SampleRequest())) +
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
    EXPECT_EQ(records[0].first, ChildReport::kRequest);
    const auto request = urldownload::DecodeRequest(records[0].second);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->url, SampleRequest().url);
    EXPECT_EQ(request->path, SampleRequest().path);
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
  urldownload::ChildRequest request;
  request.url = "u";
  request.path = "pq";
  const std::string encoded = urldownload::EncodeRequest(request);
  EXPECT_EQ(encoded.substr(encoded.size() - 11),
            std::string("\x01\x00\x00\x00u\x02\x00\x00\x00pq", 11));
}

TEST(ChildMessages, OnlyAWholeRequestOfThisProgramIsARequest) {
  const std::string good = urldownload::EncodeRequest(SampleRequest());
  std::string otherMagic = good;
  otherMagic[5] ^= 1;
  const struct {
    const char* name;
    std::string payload;
  } cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() - 1)},
      {"trailing bytes", good + "x"},
      {"another marker", otherMagic},
      {"a string longer than the payload", std::string("\xff\xff\xff\x7f", 4) + good},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(urldownload::DecodeRequest(c.payload).has_value());
  }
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
