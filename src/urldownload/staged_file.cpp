#include "urldownload/staged_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>

#include "core/mbcs.h"

namespace urldownload {

namespace {

// Keeps the derived name within the usual 255-byte limit of a file name.
constexpr std::size_t kMaxBaseNameInTemporaryName = 200;
constexpr int kCreateAttempts = 100;

std::string RandomSuffix() {
  static constexpr std::string_view kChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kChars[pick(random)];
  return suffix;
}

// "<folder>/.<name>.<random>.part" for a destination "<folder>/<name>".
std::string TemporaryPathFor(std::string_view destination) {
  const std::size_t slash = LastDelimiter(destination, "/");
  const std::size_t baseStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view folder = destination.substr(0, baseStart);
  const std::string_view base =
      destination.substr(baseStart).substr(0, kMaxBaseNameInTemporaryName);
  std::string path(folder);
  path += '.';
  path += base;
  path += '.';
  path += RandomSuffix();
  path += ".part";
  return path;
}

}  // namespace

StagedFile::StagedFile(std::string destination) : destination_(std::move(destination)) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    temporaryPath_ = TemporaryPathFor(destination_);
    // Mode 0666 less the umask: the mode any newly created file gets.
    fd_ = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    if (errno != EEXIST) break;
  }
  error_ = errno;
  temporaryPath_.clear();
}

StagedFile::~StagedFile() { Discard(); }

bool StagedFile::Write(const char* data, std::size_t size) {
  if (fd_ < 0) return false;
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool StagedFile::Commit() {
  if (fd_ < 0) return false;
  // EINVAL: a file system that cannot sync; the data is still written.
  const bool synced = ::fsync(fd_) == 0 || errno == EINVAL;
  if (!synced) error_ = errno;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!closed && error_ == 0) error_ = errno;
  if (synced && closed) {
    if (std::rename(temporaryPath_.c_str(), destination_.c_str()) == 0) {
      temporaryPath_.clear();
      return true;
    }
    error_ = errno;
  }
  Discard();
  return false;
}

void StagedFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporaryPath_.empty()) {
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
  }
}

}  // namespace urldownload
