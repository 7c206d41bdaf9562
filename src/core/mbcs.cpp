#include "core/mbcs.h"

namespace {

// Calls visit(position, isSingleByte) for each whole character of s in order; a
// lead byte at the very end stands alone.
template <typename Visit>
void ForEachChar(std::string_view s, LeadBytePredicate isLeadByte, Visit visit) {
  std::size_t i = 0;
  while (i < s.size()) {
    const bool dbcs = isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size();
    if (!visit(i, !dbcs)) return;
    i += dbcs ? 2 : 1;
  }
}

}  // namespace

std::size_t LastDelimiter(std::string_view s, std::string_view delimiters,
                          LeadBytePredicate isLeadByte) {
  std::size_t found = std::string_view::npos;
  ForEachChar(s, isLeadByte, [&](std::size_t i, bool single) {
    if (single && delimiters.find(s[i]) != std::string_view::npos) found = i;
    return true;
  });
  return found;
}

std::size_t FirstDelimiter(std::string_view s, std::string_view delimiters,
                           LeadBytePredicate isLeadByte) {
  std::size_t found = std::string_view::npos;
  ForEachChar(s, isLeadByte, [&](std::size_t i, bool single) {
    if (single && delimiters.find(s[i]) != std::string_view::npos) {
      found = i;
      return false;
    }
    return true;
  });
  return found;
}

std::size_t LastCharStart(std::string_view s, LeadBytePredicate isLeadByte) {
  std::size_t last = std::string_view::npos;
  ForEachChar(s, isLeadByte, [&](std::size_t i, bool) {
    last = i;
    return true;
  });
  return last;
}

std::size_t WholeCharsPrefixLength(std::string_view s, std::size_t maxBytes,
                                   LeadBytePredicate isLeadByte) {
  std::size_t length = 0;
  ForEachChar(s, isLeadByte, [&](std::size_t i, bool single) {
    const std::size_t end = i + (single ? 1 : 2);
    if (end > maxBytes) return false;
    length = end;
    return true;
  });
  return length;
}

LeadBytePredicate LeadBytesOf(unsigned codePage) {
  switch (codePage) {
    case 932:
      return IsShiftJisLeadByte;
    case 936:
    case 949:
    case 950:
      return IsChineseKoreanLeadByte;
    default:
      return NoLeadBytes;
  }
}
