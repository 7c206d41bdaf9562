#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The few file calls the download makes, one implementation per system
// (staged_file_posix.cpp, staged_file_win32.cpp).

// The file calls. Each returns 0 or the system's own error code.
namespace urldownload {

using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Creates the file path, which must not exist yet, for writing, with the mode any
// newly created file gets.
int CreateNewFile(const std::string& path, FileHandle& handle);
// The system's code for a full disk.
extern const int kDiskFullError;
// True for the code CreateNewFile returns when the name is taken.
bool AlreadyExists(int error);
// Writes all size bytes.
int WriteAll(FileHandle handle, const char* data, std::size_t size);
// Flushes the data to disk and closes the handle (closed even on failure).
int FlushAndClose(FileHandle handle);
void CloseFile(FileHandle handle) noexcept;
// Moves from over to, replacing a file there.
int MoveOver(const std::string& from, const std::string& to);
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
int QueryVolumeSpace(const std::string& path, VolumeSpace& space);
#ifdef _WIN32
// The same for a path in UTF-16, such as the service's cache files have; the
// program's own paths go through it too.
int QueryVolumeSpace(const std::wstring& path, VolumeSpace& space);
// The size of the file at path (UTF-16); 0 when it cannot be read.
std::uint64_t FileSize(const std::wstring& path);
// path in the system's ANSI code page, as the program keeps it, in UTF-16.
std::wstring Widened(const std::string& path);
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

}  // namespace urldownload
