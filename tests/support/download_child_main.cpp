// The main of the test programs that download: a start as a download's child runs
// that download (as the program's own main does), any other runs the tests.
//
// Right before its download, a child of these programs does what the test that
// started it asks through its environment, which the child inherits:
// - P1_TEST_CHILD_FAULT=1: it faults, as a bug in the child would;
// - P1_TEST_CHILD_FAULT=abort: it calls abort() as a program with windows (as the
//   program is, whose runtime would show a box for it);
// - P1_TEST_CHILD_HANG=1: it never starts the download;
// - P1_TEST_CHILD_HANDLE=<value>: it ends with the status kHandleInherited when the
//   handle of that value in it is a socket, or the file "held.txt" (what the test
//   holds open, and did not mean to hand on).

#ifdef _WIN32
// before windows.h, which gtest.h includes
#include <winsock2.h>
#endif

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string_view>

// The C runtime's kind of program: 2 for one with windows.
extern "C" void __cdecl __set_app_type(int);
#endif

#include "download_child_test_hook.h"
#include "urldownload/download_child.h"

namespace {

void BeforeChildDownload() {
#ifdef _WIN32
  if (const char* fault = std::getenv("P1_TEST_CHILD_FAULT"); fault != nullptr) {
    if (std::string_view(fault) == "1") {
      // A write to a page that refuses all access: an access violation wherever the
      // child runs. (A write through a null pointer is no such thing: the compiler may
      // put a trap in its place, and under user-mode emulation wine has the lowest page
      // mapped.)
      void* page = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
      if (page != nullptr) *static_cast<volatile int*>(page) = 1;
    }
    if (std::string_view(fault) == "abort") {
      __set_app_type(2);
      std::abort();
    }
  }
  if (std::getenv("P1_TEST_CHILD_HANG") != nullptr) Sleep(INFINITE);
  if (const char* value = std::getenv("P1_TEST_CHILD_HANDLE"); value != nullptr) {
    const auto value64 = std::strtoull(value, nullptr, 10);
    const auto handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value64));
    // A handle of the same value may be one of the child's own: only the very object
    // counts.
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetFinalPathNameByHandleW(handle, path, MAX_PATH, 0);
    const bool heldFile =
        length >= 8 && length < MAX_PATH && _wcsicmp(path + length - 8, L"held.txt") == 0;
    int type = 0;
    int size = sizeof type;
    WSADATA data;
    const bool socket = WSAStartup(MAKEWORD(2, 2), &data) == 0 &&
                        getsockopt(static_cast<SOCKET>(value64), SOL_SOCKET, SO_TYPE,
                                   reinterpret_cast<char*>(&type), &size) == 0;
    if (heldFile || socket) {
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
