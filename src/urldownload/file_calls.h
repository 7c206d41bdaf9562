#pragma once

// The few file calls the download makes, one implementation per system
// (file_calls_posix.cpp, file_calls_win32.cpp). A path is the system's own: on Linux
// the file system's bytes; on Windows UTF-16, as the wide calls take it, so that a
// folder whose name the ANSI code page cannot spell can still be named. Error codes
// are the system's own: errno values, or Windows error codes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace urldownload {

using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Creates the file path, which must not exist yet, for writing, with the mode any
// newly created file gets; 0 or the error code.
int CreateNewFile(const std::filesystem::path& path, FileHandle& handle);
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
int MoveOver(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes the file path, if it can.
void RemoveFile(const std::filesystem::path& path) noexcept;
// Removes the file path and closes handle, either of which may be missing (kNoFile,
// empty). The name is gone when the call returns; the space of a large file may be
// given back later.
void DiscardFile(FileHandle handle, const std::filesystem::path& path) noexcept;

// The bytes an unprivileged writer may still use on the volume that holds path,
// and the volume's whole size.
struct VolumeSpace {
  std::uint64_t available = 0;
  std::uint64_t total = 0;
};
// Reads the space of the volume that holds path (the current folder's for an empty
// path); 0 or the error code.
int QueryVolumeSpace(const std::filesystem::path& path, VolumeSpace& space);
#ifdef _WIN32
// The size of the file at path; 0 when it cannot be read.
std::uint64_t FileSize(const std::filesystem::path& path);
#endif

// A plain file in a folder and the whole seconds since it was last written
// (negative for a time in the future).
struct FileAge {
  std::filesystem::path name;
  std::int64_t ageSeconds;
};
// The plain files of folder (a path ending with its delimiter, or empty for the
// current folder); links, folders and whatever cannot be read are left out.
std::vector<FileAge> PlainFiles(const std::filesystem::path& folder);

// The download's status (url_download.h) for the system's error code of a failed file
// call.
long StatusFromFileError(int error);

}  // namespace urldownload
