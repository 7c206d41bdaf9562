/*
 * Packs values into records and cuts an arriving byte stream back into them. EncodeU32 or
 * EncodeWide makes a payload that EncodeRecord frames; bytes appended in pieces of any size come
 * out of Next as whole records, in order. Shifts fix the byte order whatever the host's.
 */
#include "urldownload/child_messages.h"

namespace urldownload {
namespace {

void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The value of four bytes, least significant first.
std::uint32_t GetU32(std::string_view four) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    // Without the unsigned char step, a byte like 0xFF could sign-extend over the higher ones.
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(four[i])) << (8 * i);
  }
  return value;
}

}  // namespace

std::string EncodeRecord(ChildReport type, std::string_view payload) {
  std::string out(1, static_cast<char>(type));
  PutU32(out, static_cast<std::uint32_t>(payload.size()));
  out.append(payload);
  return out;
}

std::string EncodeWide(std::wstring_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const wchar_t c : text) {
    const auto unit = static_cast<std::uint16_t>(c);
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

std::wstring DecodeWide(std::string_view payload) {
  std::wstring text;
  text.reserve(payload.size() / 2);
  // An odd last byte is dropped: five bytes give two characters.
  for (std::size_t i = 0; i + 1 < payload.size(); i += 2) {
    text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(payload[i]) |
                                        (static_cast<unsigned char>(payload[i + 1]) << 8)));
  }
  return text;
}

std::string EncodeU32(std::uint32_t value) {
  std::string out;
  PutU32(out, value);
  return out;
}

std::optional<std::uint32_t> DecodeU32(std::string_view payload) {
  if (payload.size() != 4) return std::nullopt;
  return GetU32(payload);
}

bool RecordReader::Next(ChildReport& type, std::string& payload) {
  if (broken_ || buffer_.size() < 5) return false;
  const std::uint32_t size = GetU32(std::string_view(buffer_).substr(1, 4));
  // Checked before the payload is awaited; a refused length leaves no known start for the next
  // record, so broken_ stays set.
  if (size > kMaxChildPayload) {
    broken_ = true;
    return false;
  }
  // Nothing is consumed yet: a 4-byte payload waits here until 9 bytes are buffered.
  if (buffer_.size() < 5 + static_cast<std::size_t>(size)) return false;
  type = static_cast<ChildReport>(buffer_[0]);
  payload.assign(buffer_, 5, size);
  buffer_.erase(0, 5 + static_cast<std::size_t>(size));
  return true;
}

}  // namespace urldownload
