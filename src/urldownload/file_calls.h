#pragma once

// The few file calls the download makes, one implementation per system
// (file_calls_posix.cpp, file_calls_win32.cpp). A path is a byte string as the
// system's file calls take it: on Linux the file system's own bytes; on Windows
// UTF-8, which the calls convert to UTF-16, so that a folder whose name the ANSI code
// page cannot spell can still be named (FileCallPath converts a path of the program's). Either way
// an ASCII byte is always a whole character, so a path splits at its delimiters with no lead bytes
// to pass over (SplitFilePath). Error codes are the system's own: errno values, or Windows error
// codes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/path.h"

namespace urldownload {

using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// A path of the program's as the file calls take it.
std::string FileCallPath(const std::filesystem::path& path);

// Cuts a path of the file calls after its last delimiter.
inline PathParts SplitFilePath(std::string_view path) {
  return SplitPath(path, kPathDelimiters, NoLeadBytes);
}

// Creates the file path, which must not exist yet, for writing, with the mode any
// newly created file gets; 0 or the error code.
int CreateNewFile(const std::string& path, FileHandle& handle);
// The system's code for a full disk.
extern const int kDiskFullError;
// True for the code CreateNewFile returns when the name is taken.
bool AlreadyExists(int error);
// Writes all size bytes; 0 or the error code.
int WriteAll(FileHandle handle, const char* data, std::size_t size);
// Flushes the data to disk and closes the handle (closed even on failure); 0 or the
// error code.
int FlushAndClose(FileHandle handle);
void CloseFile(FileHandle handle) noexcept;
// Moves from over to, replacing a file there; 0 or the error code.
int MoveOver(const std::string& from, const std::string& to);
// Removes the file path, if it can.
void RemoveFile(const std::string& path) noexcept;
// Removes the file path and closes handle, either of which may be missing (kNoFile,
// empty). The name is gone when the call returns; the space of a large file may be
// given back later.
void DiscardFile(FileHandle handle, const std::string& path) noexcept;

// The bytes an unprivileged writer may still use on the volume that holds path,
// and the volume's whole size.
struct VolumeSpace {
  std::uint64_t available = 0;
  std::uint64_t total = 0;
};
// Reads the space of the volume that holds path (the current folder's for an empty
// path); 0 or the error code.
int QueryVolumeSpace(const std::string& path, VolumeSpace& space);
#ifdef _WIN32
// The same for a path in UTF-16, such as the service's cache files have.
int QueryVolumeSpace(const std::wstring& path, VolumeSpace& space);
// The size of the file at path (UTF-16); 0 when it cannot be read.
std::uint64_t FileSize(const std::wstring& path);
// A path of the file calls in UTF-16, as Windows' own calls take it.
std::wstring WidePath(const std::string& path);
#endif

// A plain file in a folder and the whole seconds since it was last written
// (negative for a time in the future).
struct FileAge {
  std::string name;
  std::int64_t ageSeconds;
};
// The plain files of folder (a path ending with its delimiter, or empty for the
// current folder); links, folders and whatever cannot be read are left out.
std::vector<FileAge> PlainFiles(const std::string& folder);

// The download's status (url_download.h) for the system's error code of a failed file
// call.
long StatusFromFileError(int error);

}  // namespace urldownload
