// A download's child gets its work on its command line: what the parent writes there
// the child reads back exactly, and only the child's whole form makes a start a
// child's.

#include "urldownload/child_process_win32.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

using urldownload::ChildStart;
using urldownload::ChildWork;

TEST(ChildCommandLine, TheChildReadsBackExactlyWhatTheParentWrote) {
  const std::wstring texts[] = {
      L"http://127.0.0.1:8080/testy/metoda1.txt",
      L"C:\\Program Files\\P1\\.metoda1.txt.AbC123.part",
      L"C:\\\u0422\u0435\u0441\u0442-\u0394\u03bf\u03ba\u03b9\u03bc\u03ae\\x",
      L"a \"quoted\" word",
      L"ends with backslashes\\\\",
      L"backslashes before a quote\\\\\"x",
      L"\ttab and  two spaces ",
  };
  for (const std::wstring& text : texts) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    const ChildWork written{reinterpret_cast<HANDLE>(0x1234), reinterpret_cast<HANDLE>(0x5678),
                            text, L"C:\\x\\" + text};
    const std::wstring line = urldownload::ChildCommandLine(L"C:\\Pro gram\\Project1.exe", written);
    ChildWork read;
    ASSERT_EQ(urldownload::ReadChildCommandLine(line.c_str(), read), ChildStart::kChild) << line;
    EXPECT_EQ(read.reports, written.reports);
    EXPECT_EQ(read.parent, written.parent);
    EXPECT_TRUE(read.url == written.url) << line;
    EXPECT_TRUE(read.path == written.path) << line;
  }
}

TEST(ChildCommandLine, OnlyTheWholeFormIsAChildsStart) {
  const struct {
    const wchar_t* line;
    ChildStart expected;
  } cases[] = {
      {L"\"C:\\p\\Project1.exe\"", ChildStart::kNone},
      {L"\"C:\\p\\Project1.exe\" --other 1 2 u p", ChildStart::kNone},
      {L"\"C:\\p\\Project1.exe\" --urldownload-child", ChildStart::kBroken},
      {L"\"C:\\p\\Project1.exe\" --urldownload-child 12 34 u", ChildStart::kBroken},
      {L"\"C:\\p\\Project1.exe\" --urldownload-child 12 34 u p extra", ChildStart::kBroken},
      {L"\"C:\\p\\Project1.exe\" --urldownload-child x12 34 u p", ChildStart::kBroken},
      {L"\"C:\\p\\Project1.exe\" --urldownload-child 12 0 u p", ChildStart::kBroken},
      {L"\"C:\\p\\Project1.exe\" --urldownload-child 123456789012345678901 34 u p",
       ChildStart::kBroken},
      {L"\"C:\\p\\Project1.exe\" --urldownload-child 12 34 \"\" p", ChildStart::kBroken},
      {L"\"C:\\p\\Project1.exe\" --urldownload-child 12 34 u p", ChildStart::kChild},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line, c.line + std::wcslen(c.line)));
    ChildWork work;
    EXPECT_EQ(urldownload::ReadChildCommandLine(c.line, work), c.expected);
  }
}

}  // namespace
