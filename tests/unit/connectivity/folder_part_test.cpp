#include "connectivity/folder_part.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* path;
  std::string_view delimiters;
  LeadBytePredicate isLeadByte;
  const char* folder;
};

TEST(FolderPartTest, EndsAtTheLastDelimiterByWholeCharacters) {
  const Case cases[] = {
      {"/usr/local/bin/Project1", kPosixPathDelimiters, NoLeadBytes, "/usr/local/bin/"},
      {"/Project1", kPosixPathDelimiters, NoLeadBytes, "/"},
      {"Project1", kPosixPathDelimiters, NoLeadBytes, ""},
      {"", kPosixPathDelimiters, NoLeadBytes, ""},
      {"dir/", kPosixPathDelimiters, NoLeadBytes, "dir/"},
      // Backslashes and colons are ordinary characters in a Linux file name.
      {"/opt/a\\b:c/Project1", kPosixPathDelimiters, NoLeadBytes, "/opt/a\\b:c/"},
      {"C:\\Tools\\probe.exe", kWindowsPathDelimiters, NoLeadBytes, "C:\\Tools\\"},
      {"D:\\probe.exe", kWindowsPathDelimiters, NoLeadBytes, "D:\\"},
      {"D:probe.exe", kWindowsPathDelimiters, NoLeadBytes, "D:"},
      {"\\\\server\\share\\probe.exe", kWindowsPathDelimiters, NoLeadBytes, "\\\\server\\share\\"},
      {"probe.exe", kWindowsPathDelimiters, NoLeadBytes, ""},
      // Shift JIS: 0x95 0x5C is one character whose trail byte equals the backslash.
      {"C:\\\x95\x5C\\probe.exe", kWindowsPathDelimiters, IsShiftJisLeadByte, "C:\\\x95\x5C\\"},
      {"C:\\\x95\x5Cprobe.exe", kWindowsPathDelimiters, IsShiftJisLeadByte, "C:\\"},
      {"\x95\x5Cprobe.exe", kWindowsPathDelimiters, IsShiftJisLeadByte, ""},
      // The same bytes read in a single-byte code page do hold a backslash there.
      {"C:\\\x95\x5Cprobe.exe", kWindowsPathDelimiters, NoLeadBytes, "C:\\\x95\x5C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderPart(c.path, c.delimiters, c.isLeadByte), c.folder);
  }
}

}  // namespace
