#pragma once

// The records that a download's child process reports to its parent over a pipe on
// Windows: each is a type byte, a 32-bit little-endian payload length and the
// payload, the same bytes for a 32- and a 64-bit program. Pure logic, apart from the
// pipe itself.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace urldownload {

// What the child reports while the download runs; its exit code is the status.
enum class ChildReport : char {
  kProgress = 'P',        // payload: the service's step (a BINDSTATUS value), 32 bits
  kReceived = 'B',        // payload: the body's bytes received so far, as the service
                          // counts them (32 bits, wrapping at 4 GiB), after the step
  kCacheFile = 'C',       // payload: a file the service writes the download to (UTF-16)
  kRedirectTarget = 'R',  // payload: a redirect's target as the service reported it (UTF-16)
};

// The longest payload the parent accepts; a longer one is a broken peer.
inline constexpr std::uint32_t kMaxChildPayload = 1u << 20;

std::string EncodeRecord(ChildReport type, std::string_view payload);
std::string EncodeWide(std::wstring_view text);
std::wstring DecodeWide(std::string_view payload);
std::string EncodeU32(std::uint32_t value);
std::optional<std::uint32_t> DecodeU32(std::string_view payload);

// Collects bytes as they arrive and hands out whole records.
class RecordReader {
 public:
  void Append(const char* data, std::size_t size) { buffer_.append(data, size); }
  // The next whole record, if one has arrived; Broken() once a length is out of bounds.
  bool Next(ChildReport& type, std::string& payload);
  bool Broken() const { return broken_; }

 private:
  std::string buffer_;
  bool broken_ = false;
};

}  // namespace urldownload
