#include "urldownload/staged_file.h"

#include <random>
#include <string_view>

namespace urldownload {

namespace {

constexpr int kCreateAttempts = 100;

constexpr std::string_view kSuffixChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 6;
constexpr std::string_view kExtension = ".part";

std::string RandomSuffix() {
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, kSuffixChars.size() - 1);
  std::string suffix(kSuffixLength, ' ');
  for (char& c : suffix) c = kSuffixChars[pick(random)];
  return suffix;
}

// ".<name>.", which the random suffix follows.
std::string TemporaryPrefix(std::string_view destinationName) {
  return "." + std::string(destinationName) + ".";
}

}  // namespace

std::string TemporaryPathFor(const std::string& destination) {
  const PathParts parts = SplitFilePath(destination);
  std::string path(parts.folder);
  path += TemporaryPrefix(parts.name);
  path += RandomSuffix();
  path += kExtension;
  return path;
}

bool IsTemporaryNameFor(std::string_view name, std::string_view destinationName) {
  const std::string prefix = TemporaryPrefix(destinationName);
  if (name.size() != prefix.size() + kSuffixLength + kExtension.size()) return false;
  if (name.substr(0, prefix.size()) != prefix) return false;
  if (name.substr(prefix.size() + kSuffixLength) != kExtension) return false;
  const std::string_view suffix = name.substr(prefix.size(), kSuffixLength);
  return suffix.find_first_not_of(kSuffixChars) == std::string_view::npos;
}

void RemoveLeftoverTemporaries(const std::string& destination, std::int64_t olderThanSeconds) {
  const PathParts parts = SplitFilePath(destination);
  if (parts.name.empty()) return;
  const std::string folder(parts.folder);
  for (const FileAge& file : PlainFiles(folder)) {
    if (file.ageSeconds > olderThanSeconds && IsTemporaryNameFor(file.name, parts.name)) {
      RemoveFile(folder + file.name);
    }
  }
}

StagedFile::StagedFile(std::string destination)
    : destination_(std::move(destination)), folder_(SplitFilePath(destination_).folder) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    temporaryPath_ = TemporaryPathFor(destination_);
    error_ = CreateNewFile(temporaryPath_, handle_);
    if (error_ == 0) return;
    if (!AlreadyExists(error_)) break;
  }
  handle_ = kNoFile;
  temporaryPath_.clear();
}

StagedFile::~StagedFile() { Discard(); }

bool StagedFile::Write(const char* data, std::size_t size) {
  if (handle_ == kNoFile) return false;
  const auto now = SpaceBudget::Clock::now();
  if (!space_.Covers(size, now)) {
    VolumeSpace volume;
    if (QueryVolumeSpace(folder_, volume) == 0) {
      space_.Renew(volume.available, volume.total, now);
    } else {
      space_.RenewUnread(now);
    }
    if (!space_.Covers(size, now)) {
      error_ = kDiskFullError;
      return false;
    }
  }
  const int error = WriteAll(handle_, data, size);
  if (error != 0) {
    error_ = error;
    return false;
  }
  space_.Spend(size);
  return true;
}

const std::string& StagedFile::HandOver() {
  if (handle_ != kNoFile) {
    CloseFile(handle_);
    handle_ = kNoFile;
  }
  return temporaryPath_;
}

bool StagedFile::Commit() {
  if (temporaryPath_.empty()) return false;
  if (handle_ != kNoFile) {
    error_ = FlushAndClose(handle_);
    handle_ = kNoFile;
  }
  if (error_ == 0) {
    error_ = MoveOver(temporaryPath_, destination_);
    if (error_ == 0) {
      temporaryPath_.clear();
      return true;
    }
  }
  Discard();
  return false;
}

void StagedFile::Discard() {
  if (handle_ == kNoFile && temporaryPath_.empty()) return;
  DiscardFile(handle_, temporaryPath_);
  handle_ = kNoFile;
  temporaryPath_.clear();
}

}  // namespace urldownload
