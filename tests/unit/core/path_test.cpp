#include "core/path.h"

#include <gtest/gtest.h>

#include <string>

#include "lead_bytes.h"

namespace {

using testsupport::IsShiftJisLeadByte;

struct Case {
  const char* path;
  std::string_view delimiters;
  LeadBytePredicate isLeadByte;  // the code page's
  const char* folder;
  const char* name;
};

TEST(SplitPath, CutsAfterTheLastDelimiterByWholeCharacters) {
  const Case cases[] = {
      {"/usr/local/bin/Project1", kPosixPathDelimiters, NoLeadBytes, "/usr/local/bin/", "Project1"},
      {"/Project1", kPosixPathDelimiters, NoLeadBytes, "/", "Project1"},
      {"Project1", kPosixPathDelimiters, NoLeadBytes, "", "Project1"},
      {"", kPosixPathDelimiters, NoLeadBytes, "", ""},
      {"dir/", kPosixPathDelimiters, NoLeadBytes, "dir/", ""},
      // Backslashes and colons are ordinary characters in a Linux file name.
      {"/opt/a\\b:c/Project1", kPosixPathDelimiters, NoLeadBytes, "/opt/a\\b:c/", "Project1"},
      {"C:\\Tools\\probe.exe", kWindowsPathDelimiters, NoLeadBytes, "C:\\Tools\\", "probe.exe"},
      {"D:\\probe.exe", kWindowsPathDelimiters, NoLeadBytes, "D:\\", "probe.exe"},
      {"D:probe.exe", kWindowsPathDelimiters, NoLeadBytes, "D:", "probe.exe"},
      {"\\\\server\\share\\probe.exe", kWindowsPathDelimiters, NoLeadBytes, "\\\\server\\share\\",
       "probe.exe"},
      {"probe.exe", kWindowsPathDelimiters, NoLeadBytes, "", "probe.exe"},
      // Code page 932: 0x83 0x5C is one character whose trail byte equals "\".
      {"C:\\Tools\\\x83\x5Cprobe.exe", kWindowsPathDelimiters, IsShiftJisLeadByte, "C:\\Tools\\",
       "\x83\x5Cprobe.exe"},
      {"C:\\\x83\x5C\\probe.exe", kWindowsPathDelimiters, IsShiftJisLeadByte, "C:\\\x83\x5C\\",
       "probe.exe"},
      {"C:\\\x83\x5C\x83\x5C\\\x83\x5C.exe", kWindowsPathDelimiters, IsShiftJisLeadByte,
       "C:\\\x83\x5C\x83\x5C\\", "\x83\x5C.exe"},
      {"\x83\x5Cprobe.exe", kWindowsPathDelimiters, IsShiftJisLeadByte, "", "\x83\x5Cprobe.exe"},
      {"C:\\a\x83\\", kWindowsPathDelimiters, IsShiftJisLeadByte, "C:\\", "a\x83\\"},
      // A lead byte followed by a lead byte is one character; the backslash after it
      // is a delimiter.
      {"C:\\\x83\x83\\probe.exe", kWindowsPathDelimiters, IsShiftJisLeadByte, "C:\\\x83\x83\\",
       "probe.exe"},
      // A lead byte at the very end stands alone.
      {"C:\\ab\x83", kWindowsPathDelimiters, IsShiftJisLeadByte, "C:\\", "ab\x83"},
      // Code page 1252 has no lead bytes: the same bytes hold a backslash there.
      {"C:\\Tools\\\x83\x5Cprobe.exe", kWindowsPathDelimiters, NoLeadBytes, "C:\\Tools\\\x83\x5C",
       "probe.exe"},
      {"C:\\\x83\x5C\\probe.exe", kWindowsPathDelimiters, NoLeadBytes, "C:\\\x83\x5C\\",
       "probe.exe"},
      // "Caf\xE9" is "Cafe" with an accent in 1252; in 932 0xE9 is a lead byte and
      // takes the backslash after it.
      {"C:\\Caf\xE9\\\xC9t\xE9.exe", kWindowsPathDelimiters, NoLeadBytes, "C:\\Caf\xE9\\",
       "\xC9t\xE9.exe"},
      {"C:\\Caf\xE9\\\xC9t\xE9.exe", kWindowsPathDelimiters, IsShiftJisLeadByte, "C:\\",
       "Caf\xE9\\\xC9t\xE9.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const PathParts parts = SplitPath(c.path, c.delimiters, c.isLeadByte);
    EXPECT_EQ(parts.folder, c.folder);
    EXPECT_EQ(parts.name, c.name);
  }
}

}  // namespace
