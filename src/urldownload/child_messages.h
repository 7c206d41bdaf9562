#pragma once

// The records that a download's parent and its child process exchange over their
// pipes (download_child_win32.cpp): each is a type byte, a 32-bit little-endian
// payload length and the payload. Pure logic, apart from the pipes themselves.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace urldownload {

// What the parent asks of the child: one download, with its bounds.
struct ChildRequest {
  std::string url;
  std::string path;  // the staged file the service writes
  std::uint32_t transferTimeoutMs = 0;
  std::uint32_t noProgressMs = 0;
  std::uint64_t memoryGrowthBytes = 0;
};

// What the child reports while it runs and at its end.
enum class ChildReport : char {
  kCacheFile = 'C',       // payload: a file the service writes the download to (UTF-16)
  kRedirectTarget = 'R',  // payload: a redirect's target as the service reported it (UTF-16)
  kStatus = 'S',          // payload: the download's status, 32 bits; the last record
};

// The longest payload either side accepts; a longer one is a broken peer.
inline constexpr std::uint32_t kMaxChildPayload = 1u << 20;

std::string EncodeRecord(char type, std::string_view payload);
std::string EncodeRequest(const ChildRequest& request);
std::optional<ChildRequest> DecodeRequest(std::string_view payload);
std::string EncodeWide(std::wstring_view text);
std::wstring DecodeWide(std::string_view payload);
std::string EncodeStatus(long status);
std::optional<long> DecodeStatus(std::string_view payload);

// Collects bytes as they arrive and hands out whole records.
class RecordReader {
 public:
  void Append(const char* data, std::size_t size) { buffer_.append(data, size); }
  // The next whole record, if one has arrived; Broken() once a length is out of bounds.
  bool Next(char& type, std::string& payload);
  bool Broken() const { return broken_; }

 private:
  std::string buffer_;
  bool broken_ = false;
};

}  // namespace urldownload
