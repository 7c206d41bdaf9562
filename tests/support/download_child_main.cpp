// The main of the test programs that download: a start as a download's child runs
// that download (as the program's own main does), any other runs the tests.
//
// Right before its download, a child of these programs does what the test that
// started it asks through its environment, which the child inherits:
// - P1_TEST_CHILD_FAULT=1: it faults, as a bug in the child would;
// - P1_TEST_CHILD_HANDLE=<value>: it ends with the status kHandleInherited when a
//   handle of that value is open in it (a handle the parent did not mean to hand on).

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#endif

#include "download_child_test_hook.h"
#include "urldownload/download_child.h"

namespace {

void BeforeChildDownload() {
#ifdef _WIN32
  if (const char* fault = std::getenv("P1_TEST_CHILD_FAULT"); fault != nullptr && *fault == '1') {
    *static_cast<volatile int*>(nullptr) = 1;
  }
  if (const char* value = std::getenv("P1_TEST_CHILD_HANDLE"); value != nullptr) {
    const auto handle =
        reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(value, nullptr, 10)));
    DWORD flags = 0;
    if (handle != nullptr && GetHandleInformation(handle, &flags)) {
      TerminateProcess(GetCurrentProcess(), static_cast<UINT>(testsupport::kHandleInherited));
    }
  }
#endif
}

}  // namespace

int main(int argc, char** argv) {
  urldownload::RunDownloadChildIfAsked(BeforeChildDownload);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
