// The download's file calls on Linux: paths are the file system's own bytes.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>

#include "urldownload/file_calls.h"
#include "urldownload/url_download.h"

namespace urldownload {

int CreateNewFile(const std::filesystem::path& path, FileHandle& handle) {
  // Mode 0666 less the umask: the mode any newly created file gets.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  handle = fd;
  return 0;
}

const int kDiskFullError = ENOSPC;

bool AlreadyExists(int error) { return error == EEXIST; }

int WriteAll(FileHandle handle, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(static_cast<int>(handle), data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int FlushAndClose(FileHandle handle) {
  // EINVAL: a file system that cannot sync; the data is still written.
  int error = ::fsync(static_cast<int>(handle)) == 0 || errno == EINVAL ? 0 : errno;
  if (::close(static_cast<int>(handle)) != 0 && error == 0) error = errno;
  return error;
}

void CloseFile(FileHandle handle) noexcept { ::close(static_cast<int>(handle)); }

int MoveOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void RemoveFile(const std::filesystem::path& path) noexcept { ::unlink(path.c_str()); }

void DiscardFile(FileHandle handle, const std::filesystem::path& path) noexcept {
  if (!path.empty()) ::unlink(path.c_str());
  if (handle == kNoFile) return;
  // The last close of a removed file gives its blocks back, which takes seconds for a
  // file of many gigabytes (a second or so for every 1 GiB on a busy ext4 volume): it
  // happens on a thread of its own, so that the download's answer does not wait.
  const int fd = static_cast<int>(handle);
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (...) {
    ::close(fd);
  }
}

int QueryVolumeSpace(const std::filesystem::path& path, VolumeSpace& space) {
  struct statvfs info {};
  if (::statvfs(path.empty() ? "." : path.c_str(), &info) != 0) return errno;
  const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  space.available = static_cast<std::uint64_t>(info.f_bavail) * unit;
  space.total = static_cast<std::uint64_t>(info.f_blocks) * unit;
  return 0;
}

std::vector<FileAge> PlainFiles(const std::filesystem::path& folder) {
  std::vector<FileAge> files;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return files;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode)) continue;
    files.push_back({entry->d_name, static_cast<std::int64_t>(now - st.st_mtime)});
  }
  ::closedir(dir);
  return files;
}

long StatusFromFileError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kMediumFull;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return kWriteFault;
  }
}

}  // namespace urldownload
