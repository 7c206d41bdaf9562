// The environment block a download's child gets: the program's own, with the
// child's variable set once, in the form Windows documents.

#include "urldownload/child_process_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> Entries(const std::wstring& block) {
  std::vector<std::wstring> entries;
  for (std::size_t at = 0; at < block.size() && block[at] != L'\0';) {
    const std::size_t end = block.find(L'\0', at);
    entries.push_back(block.substr(at, end - at));
    at = end + 1;
  }
  return entries;
}

// Sorted as Windows compares names without regard to case, in upper case: "PATH"
// before "P_1".
TEST(ChildEnvironment, SetsTheVariableOnceAndKeepsTheBlockSortedWithoutRegardToCase) {
  const std::vector<std::wstring> program = {L"=C:=C:\\work",
                                             L"Path=C:\\windows",
                                             L"p1_urldownload_child_pipes=1,2",
                                             L"TEMP=C:\\temp",
                                             L"appdata=C:\\users\\a",
                                             L"windir=C:\\windows",
                                             L"=ExitCode=00000000",
                                             L"P_1=x"};
  const std::wstring block =
      urldownload::EnvironmentBlockWith(program, L"P1_URLDOWNLOAD_CHILD_PIPES", L"44,48");
  const std::vector<std::wstring> expected = {
      L"=C:=C:\\work",         L"=ExitCode=00000000",
      L"appdata=C:\\users\\a", L"P1_URLDOWNLOAD_CHILD_PIPES=44,48",
      L"Path=C:\\windows",     L"P_1=x",
      L"TEMP=C:\\temp",        L"windir=C:\\windows"};
  EXPECT_EQ(Entries(block), expected);
  ASSERT_GE(block.size(), 2u);
  EXPECT_EQ(block.substr(block.size() - 2), std::wstring(2, L'\0'));
  // An empty environment still makes a whole block.
  EXPECT_EQ(urldownload::EnvironmentBlockWith({}, L"A", L"1"), std::wstring(L"A=1\0\0", 5));
}

}  // namespace
