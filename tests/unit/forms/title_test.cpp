#include "forms/rules/title.h"

#include <gtest/gtest.h>

#include "forms/rules/codepage.h"

namespace {

struct TitleCase {
  const char* path;
  const char* delimiters;
  LeadBytePredicate lead;
  const char* title;
};

TEST(ApplicationTitle, DerivedFromTheProgramFileName) {
  const TitleCase cases[] = {
      // Windows spelling: the folder ends at the last backslash.
      {"C:\\Tools\\PROJECT1.EXE", "\\", NoLeadBytes, "Project1"},
      {"D:\\Apps\\NetProbe.Test.exe", "\\", NoLeadBytes, "Netprobe"},
      {"C:\\bin\\TOOL", "\\", NoLeadBytes, "Tool"},
      {"C:PROJECT1.EXE", "\\", NoLeadBytes, "C:project1"},  // only the backslash ends a folder
      // Linux spelling.
      {"/work/main/build/Project1", "/", NoLeadBytes, "Project1"},
      {"/opt/net.probe/NetProbe.Test", "/", NoLeadBytes, "Netprobe"},
      {"/usr/bin/.hidden", "/", NoLeadBytes, ""},
      {"project1", "/", NoLeadBytes, "project1"},
      {"", "/", NoLeadBytes, ""},
      {"/dir/", "/", NoLeadBytes, ""},
      // Windows-1252 capitals after the first character are lower-cased too.
      {"/x/\xC9T\xC9.exe", "/", NoLeadBytes, "\xC9t\xE9"},
      {"/x/A\x8A\xD7\x9F", "/", NoLeadBytes, "A\x9A\xD7\xFF"},
      // Shift JIS: "\x95\x5C" is one character whose trail byte looks like "\".
      {"C:\\\x95\x5CX.EXE", "\\", IsShiftJisLeadByte, "\x95\x5Cx"},
      {"C:\\\x95\x5CX.EXE", "\\", NoLeadBytes, "X"},
      // A trail byte that looks like a capital is not lower-cased.
      {"C:\\AB\x95\x41"
       "C",
       "\\", IsShiftJisLeadByte,
       "Ab\x95\x41"
       "c"},
      // A double-byte first character is kept whole.
      {"C:\\\x95\x41"
       "BC",
       "\\", IsShiftJisLeadByte,
       "\x95\x41"
       "bc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeriveApplicationTitle(c.path, c.delimiters, c.lead, AnsiLower), c.title) << c.path;
  }
}

}  // namespace
