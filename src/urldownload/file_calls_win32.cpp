// The download's file calls on Windows: the system's wide calls.

#include <windows.h>

#include "core/system.h"
#include "urldownload/file_calls.h"

namespace urldownload {
namespace {

// kNoFile, -1, converts to the same value as INVALID_HANDLE_VALUE.
HANDLE ToHandle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Joins the two 32-bit halves into one count of 100 ns units: high 1 and low 5 give 4294967301.
std::uint64_t Ticks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

int CreateNewFile(const std::filesystem::path& path, FileHandle& handle) {
  // CREATE_NEW checks for the name and creates the file in one step. Share mode 0 keeps others
  // from opening or deleting it while this handle is open.
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  handle = reinterpret_cast<FileHandle>(h);
  return 0;
}

const int kDiskFullError = ERROR_DISK_FULL;

bool AlreadyExists(int error) {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

int WriteAll(FileHandle handle, const char* data, std::size_t size) {
  while (size > 0) {
    // WriteFile takes a 32-bit count, so a large buffer goes in pieces of at most 1 GiB: 2.5 GiB
    // as 1, 1 and 0.5.
    const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(ToHandle(handle), data, piece, &written, nullptr)) {
      return static_cast<int>(GetLastError());
    }
    data += written;
    size -= written;
  }
  return 0;
}

int FlushAndClose(FileHandle handle) {
  // The flush's error is read before CloseHandle can overwrite it, and it wins over an error of
  // the close.
  int error = FlushFileBuffers(ToHandle(handle)) ? 0 : static_cast<int>(GetLastError());
  if (!CloseHandle(ToHandle(handle)) && error == 0) error = static_cast<int>(GetLastError());
  return error;
}

void CloseFile(FileHandle handle) noexcept { CloseHandle(ToHandle(handle)); }

int MoveOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
  // MOVEFILE_WRITE_THROUGH holds the return until the move is on disk.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : static_cast<int>(GetLastError());
}

void RemoveFile(const std::filesystem::path& path) noexcept { DeleteFileW(path.c_str()); }

void DiscardFile(FileHandle handle, const std::filesystem::path& path) noexcept {
  // A file open without sharing cannot be deleted: the handle goes first.
  if (handle != kNoFile) CloseFile(handle);
  if (!path.empty()) RemoveFile(path);
}

int QueryVolumeSpace(const std::filesystem::path& path, VolumeSpace& space) {
  // Any folder or file on the volume will do; the current folder for an empty path.
  ULARGE_INTEGER available{}, total{};
  // The first figure respects the caller's disk quota; the volume's total free bytes, the last
  // argument, are not asked for.
  if (!GetDiskFreeSpaceExW(path.empty() ? nullptr : path.c_str(), &available, &total, nullptr)) {
    return static_cast<int>(GetLastError());
  }
  space.available = available.QuadPart;
  space.total = total.QuadPart;
  return 0;
}

std::uint64_t FileSize(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<FileAge> PlainFiles(const std::filesystem::path& folder) {
  std::vector<FileAge> files;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder.native() + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  const std::int64_t now = UnixTimeNow();
  // The directory bit also drops the entries . and .., the reparse bit drops links.
  constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  do {
    if ((found.dwFileAttributes & kNotPlain) != 0) continue;
    files.push_back({found.cFileName, now - UnixSecondsFromFileTime(Ticks(found.ftLastWriteTime))});
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return files;
}

long StatusFromFileError(int error) {
  // A Win32 code becomes a failure HRESULT, such as 112 to 0x80070070, while 0 stays 0.
  return static_cast<long>(HRESULT_FROM_WIN32(static_cast<DWORD>(error)));
}

}  // namespace urldownload
