#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the download needs of the system it runs on, one implementation per platform:
// the download service (url_download_curl.cpp; on Windows download_child_win32.cpp,
// which runs url_download_urlmon.cpp in a child process) and the few file calls a
// staged file makes (staged_file_posix.cpp, staged_file_win32.cpp).

namespace urldownload {

class StagedFile;
struct Limits;

// Sets the service up once per process; false when it cannot be used.
bool ServiceReady();

// Runs the download of url into file, which it does not commit, within limits;
// returns the status.
long Fetch(const char* url, StagedFile& file, const Limits& limits);

// The status for a reply status of 400 or more.
long StatusFromHttpError(long responseCode);

// The status for the system's error code of a failed file operation.
long StatusFromFileError(int error);

}  // namespace urldownload

// The file calls. Each returns 0 or the system's own error code.
namespace urldownload::file_calls {

using Handle = std::intptr_t;
inline constexpr Handle kNone = -1;

// Creates the file path, which must not exist yet, for writing, with the mode any
// newly created file gets.
int CreateNew(const std::string& path, Handle& handle);
// The system's code for a full disk.
extern const int kDiskFull;
// True for the code CreateNew returns when the name is taken.
bool AlreadyExists(int error);
// Writes all size bytes.
int WriteAll(Handle handle, const char* data, std::size_t size);
// Flushes the data to disk and closes the handle (closed even on failure).
int FlushAndClose(Handle handle);
void Close(Handle handle) noexcept;
// Moves from over to, replacing a file there.
int Replace(const std::string& from, const std::string& to);
void Remove(const std::string& path) noexcept;
// Removes the file path and closes handle, either of which may be missing (kNone,
// empty). The name is gone when the call returns; the space of a large file may be
// given back later.
void Discard(Handle handle, const std::string& path) noexcept;

// The bytes an unprivileged writer may still use on the volume that holds path,
// and the volume's whole size.
struct VolumeSpace {
  std::uint64_t available = 0;
  std::uint64_t total = 0;
};
int QueryVolumeSpace(const std::string& path, VolumeSpace& space);

// A plain file in a folder and the whole seconds since it was last written
// (negative for a time in the future).
struct FileAge {
  std::string name;
  std::int64_t ageSeconds;
};
// The plain files of folder (a path ending with its delimiter, or empty for the
// current folder); links, folders and whatever cannot be read are left out.
std::vector<FileAge> PlainFiles(const std::string& folder);

}  // namespace urldownload::file_calls
