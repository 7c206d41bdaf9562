#pragma once

// The lead-byte rules of the double-byte ANSI code pages, for testing the searches by
// whole characters where the system runs none (Linux). On Windows a unit test checks
// them against the system's own rules.
namespace testsupport {

// Code page 932 (Shift JIS), whose trail bytes include "\\" (0x5C).
inline bool IsShiftJisLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The other double-byte ANSI code pages: 936 (Simplified Chinese), 949 (Korean) and
// 950 (Traditional Chinese); their trail bytes include "\\" too.
inline bool IsChineseKoreanLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

}  // namespace testsupport
