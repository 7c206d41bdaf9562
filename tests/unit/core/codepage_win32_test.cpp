#include <gtest/gtest.h>
#include <windows.h>

#include "core/codepage.h"
#include "lead_bytes.h"

namespace {

using testsupport::IsChineseKoreanLeadByte;
using testsupport::IsShiftJisLeadByte;

// The lead-byte rules that the tests on Linux rely on are the system's own.
TEST(CodePageWin32, LeadBytesAgreeWithTheSystem) {
  const struct {
    unsigned codePage;
    LeadBytePredicate isLeadByte;
  } cases[] = {
      {932, IsShiftJisLeadByte},
      {936, IsChineseKoreanLeadByte},
      {949, IsChineseKoreanLeadByte},
      {950, IsChineseKoreanLeadByte},
      {1250, NoLeadBytes},
      {1252, NoLeadBytes},
  };
  for (const auto& [codePage, isLeadByte] : cases) {
    CPINFO info{};
    if (!GetCPInfo(codePage, &info)) {
      ADD_FAILURE() << "the system does not know code page " << codePage;
      continue;
    }
    for (unsigned b = 0; b < 256; ++b) {
      const bool system = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(b)) != FALSE;
      EXPECT_EQ(isLeadByte(static_cast<unsigned char>(b)), system)
          << "code page " << codePage << ", byte " << b;
    }
  }
}

}  // namespace
