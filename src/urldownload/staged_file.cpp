#include "urldownload/staged_file.h"

#include <random>
#include <string_view>

#include "core/mbcs.h"
#include "core/path_delimiters.h"
#include "urldownload/file_calls.h"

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

}  // namespace

std::string TemporaryPathFor(const std::string& destination) {
  const std::string_view dest(destination);
  const std::size_t delimiter = LastDelimiter(dest, kPathDelimiters);
  const std::size_t baseStart = delimiter == std::string_view::npos ? 0 : delimiter + 1;
  const std::string_view folder = dest.substr(0, baseStart);
  const std::string_view base = dest.substr(baseStart).substr(0, kMaxBaseNameInTemporaryName);
  std::string path(folder);
  path += '.';
  path += base;
  path += '.';
  path += RandomSuffix();
  path += ".part";
  return path;
}

StagedFile::StagedFile(std::string destination) : destination_(std::move(destination)) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    temporaryPath_ = TemporaryPathFor(destination_);
    error_ = file_calls::CreateNew(temporaryPath_, handle_);
    if (error_ == 0) return;
    if (!file_calls::AlreadyExists(error_)) break;
  }
  handle_ = file_calls::kNone;
  temporaryPath_.clear();
}

StagedFile::~StagedFile() { Discard(); }

bool StagedFile::Write(const char* data, std::size_t size) {
  if (handle_ == file_calls::kNone) return false;
  const int error = file_calls::WriteAll(handle_, data, size);
  if (error != 0) {
    error_ = error;
    return false;
  }
  return true;
}

const std::string& StagedFile::HandOver() {
  if (handle_ != file_calls::kNone) {
    file_calls::Close(handle_);
    handle_ = file_calls::kNone;
  }
  return temporaryPath_;
}

bool StagedFile::Commit() {
  if (temporaryPath_.empty()) return false;
  if (handle_ != file_calls::kNone) {
    error_ = file_calls::FlushAndClose(handle_);
    handle_ = file_calls::kNone;
  }
  if (error_ == 0) {
    error_ = file_calls::Replace(temporaryPath_, destination_);
    if (error_ == 0) {
      temporaryPath_.clear();
      return true;
    }
  }
  Discard();
  return false;
}

void StagedFile::Discard() {
  if (handle_ != file_calls::kNone) {
    file_calls::Close(handle_);
    handle_ = file_calls::kNone;
  }
  if (!temporaryPath_.empty()) {
    file_calls::Remove(temporaryPath_);
    temporaryPath_.clear();
  }
}

}  // namespace urldownload
