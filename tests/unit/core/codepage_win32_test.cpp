#include <gtest/gtest.h>
#include <windows.h>

#include "core/codepage.h"

namespace {

// The lead-byte rules that the tests on Linux rely on are the system's own.
TEST(CodePageWin32, LeadBytesAgreeWithTheSystem) {
  for (const unsigned codePage : {932u, 936u, 949u, 950u, 1250u, 1252u}) {
    CPINFO info{};
    if (!GetCPInfo(codePage, &info)) {
      ADD_FAILURE() << "the system does not know code page " << codePage;
      continue;
    }
    for (unsigned b = 0; b < 256; ++b) {
      const bool system = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(b)) != FALSE;
      EXPECT_EQ(LeadBytesOf(codePage)(static_cast<unsigned char>(b)), system)
          << "code page " << codePage << ", byte " << b;
    }
  }
}

}  // namespace
