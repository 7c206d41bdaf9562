#include <windows.h>

#include <vector>

#include "core/path.h"
#include "core/system.h"

namespace {

// A module's full path, however long, in room that grows until the path fits (the
// longest path Windows has is 32767 characters).
template <typename Char, typename Read>
std::basic_string<Char> GrowingModulePath(HMODULE module, Read read) {
  std::vector<Char> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = read(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size() || buffer.size() >= 32768) return {buffer.data(), n};
    buffer.resize(buffer.size() * 2);
  }
}

std::string ModulePath(HMODULE module) {
  return GrowingModulePath<char>(module, GetModuleFileNameA);
}

}  // namespace

std::string ReadProgramPath() { return ModulePath(nullptr); }

std::wstring ReadProgramPathWide() {
  return GrowingModulePath<wchar_t>(nullptr, GetModuleFileNameW);
}

std::string ProgramPathForTitle() {
  // The name as the system reports it, with room for 256 characters, passed
  // through the system's OEM to ANSI conversion (plain ASCII stays as it is).
  char buffer[256] = {};
  const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  std::string path(buffer, n < sizeof buffer ? n : sizeof buffer - 1);
  if (!path.empty()) OemToCharBuffA(path.data(), path.data(), static_cast<DWORD>(path.size()));
  return path;
}

int StartShowCommand() {
  STARTUPINFOA info{};
  info.cb = sizeof info;
  GetStartupInfoA(&info);
  return (info.dwFlags & STARTF_USESHOWWINDOW) != 0 ? info.wShowWindow : SW_SHOWNORMAL;
}

void SuppressSystemFailureBoxes() { SetErrorMode(SEM_FAILCRITICALERRORS); }

std::int64_t UnixTimeNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return UnixSecondsFromFileTime((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) |
                                 now.dwLowDateTime);
}

std::string ModuleFileName(const void* address) {
  HMODULE module = nullptr;
  if (address == nullptr || !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                static_cast<LPCSTR>(address), &module)) {
    module = nullptr;
  }
  const std::string path = ModulePath(module);
  return std::string(SplitSystemPath(path).name);
}
