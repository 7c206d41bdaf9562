// The staged file's file calls on Windows: the program's paths are in the ANSI code
// page, the service's cache files in UTF-16.

#include <windows.h>

#include "urldownload/file_calls.h"
#include "urldownload/staged_file.h"

namespace urldownload {
namespace {

HANDLE ToHandle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

int CreateNewFile(const std::string& path, FileHandle& handle) {
  // Share mode 0 keeps others from opening the file while this handle is open, so a service that
  // writes it by name needs the handle closed first. CREATE_NEW fails on a name already taken
  // instead of opening that file.
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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
    // WriteFile takes a 32-bit count, so a larger size goes in pieces of at most 1 GiB: 2.5 GiB as
    // 1, 1 and 0.5.
    const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(ToHandle(handle), data, piece, &written, nullptr)) {
      return static_cast<int>(GetLastError());
    }
    // Advancing by what was written, not by piece, lets a short write go on where it stopped.
    data += written;
    size -= written;
  }
  return 0;
}

int FlushAndClose(FileHandle handle) {
  int error = FlushFileBuffers(ToHandle(handle)) ? 0 : static_cast<int>(GetLastError());
  // The handle is closed even when the flush failed, and the flush's error, being the first, is
  // the one returned.
  if (!CloseHandle(ToHandle(handle)) && error == 0) error = static_cast<int>(GetLastError());
  return error;
}

void CloseFile(FileHandle handle) noexcept { CloseHandle(ToHandle(handle)); }

int MoveOver(const std::string& from, const std::string& to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails rather than turning into a copy.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : static_cast<int>(GetLastError());
}

void RemoveFile(const std::string& path) noexcept { DeleteFileA(path.c_str()); }

void DiscardFile(FileHandle handle, const std::string& path) noexcept {
  // A file open without sharing cannot be deleted: the handle goes first.
  if (handle != kNoFile) CloseFile(handle);
  if (!path.empty()) RemoveFile(path);
}

std::wstring Widened(const std::string& path) {
  // This call only measures. Given an explicit size it counts no terminating null, so the string
  // gets exactly the converted characters; an empty path gives an empty string.
  const int length =
      MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
  }
  return wide;
}

int QueryVolumeSpace(const std::wstring& path, VolumeSpace& space) {
  // Any folder or file on the volume will do; the current folder for an empty path.
  ULARGE_INTEGER available{}, total{};
  if (!GetDiskFreeSpaceExW(path.empty() ? nullptr : path.c_str(), &available, &total, nullptr)) {
    return static_cast<int>(GetLastError());
  }
  space.available = available.QuadPart;
  space.total = total.QuadPart;
  return 0;
}

int QueryVolumeSpace(const std::string& path, VolumeSpace& space) {
  return QueryVolumeSpace(Widened(path), space);
}

std::uint64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The folder must end in its separator, since the search pattern is just the folder with an
// asterisk added. A search that cannot start gives an empty list.
std::vector<FileAge> PlainFiles(const std::string& folder) {
  std::vector<FileAge> files;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                     t.dwLowDateTime);
  };
  constexpr std::int64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns
  constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  do {
    // In a do-while loop, continue goes to the condition, so the search still moves on to the next
    // entry.
    if ((found.dwFileAttributes & kNotPlain) != 0) continue;
    // Ages are in whole seconds: 25,000,000 ticks give 2. A file written after now was read gets
    // zero or less.
    files.push_back(
        {found.cFileName, (ticks(now) - ticks(found.ftLastWriteTime)) / kTicksPerSecond});
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return files;
}

long StatusFromFileError(int error) {
  // Error 5 becomes 0x80070005, which is kAccessDenied, and 3 becomes kPathNotFound; 0 stays 0.
  return static_cast<long>(HRESULT_FROM_WIN32(static_cast<DWORD>(error)));
}

}  // namespace urldownload
