#include "urldownload/staged_file.h"

#include <random>
#include <string_view>

#include "core/path.h"
#include "urldownload/platform.h"

namespace urldownload {

namespace {

// Keeps the derived name within the usual 255-byte limit of a file name.
constexpr std::size_t kMaxBaseNameInTemporaryName = 200;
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

// ".<name>." with the name cut, by whole characters, as temporary names cut it.
std::string TemporaryPrefix(std::string_view destinationName, LeadBytePredicate isLeadByte) {
  std::string prefix(".");
  prefix += destinationName.substr(
      0, WholeCharsPrefixLength(destinationName, kMaxBaseNameInTemporaryName, isLeadByte));
  prefix += '.';
  return prefix;
}

}  // namespace

std::string TemporaryPathFor(const std::string& destination, std::string_view delimiters,
                             LeadBytePredicate isLeadByte) {
  const PathParts parts = SplitPath(destination, delimiters, isLeadByte);
  std::string path(parts.folder);
  path += TemporaryPrefix(parts.name, isLeadByte);
  path += RandomSuffix();
  path += kExtension;
  return path;
}

bool IsTemporaryNameFor(std::string_view name, std::string_view destinationName,
                        LeadBytePredicate isLeadByte) {
  const std::string prefix = TemporaryPrefix(destinationName, isLeadByte);
  if (name.size() != prefix.size() + kSuffixLength + kExtension.size()) return false;
  if (name.substr(0, prefix.size()) != prefix) return false;
  if (name.substr(prefix.size() + kSuffixLength) != kExtension) return false;
  const std::string_view suffix = name.substr(prefix.size(), kSuffixLength);
  return suffix.find_first_not_of(kSuffixChars) == std::string_view::npos;
}

void RemoveLeftoverTemporaries(const std::string& destination, std::int64_t olderThanSeconds) {
  const PathParts parts = SplitSystemPath(destination);
  if (parts.name.empty()) return;
  const std::string folder(parts.folder);
  for (const file_calls::FileAge& file : file_calls::PlainFiles(folder)) {
    if (file.ageSeconds > olderThanSeconds && IsTemporaryNameFor(file.name, parts.name)) {
      file_calls::Remove(folder + file.name);
    }
  }
}

StagedFile::StagedFile(std::string destination)
    : destination_(std::move(destination)), folder_(SplitSystemPath(destination_).folder) {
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
  const auto now = SpaceBudget::Clock::now();
  if (!space_.Covers(size, now)) {
    file_calls::VolumeSpace volume;
    if (file_calls::QueryVolumeSpace(folder_, volume) == 0) {
      space_.Renew(volume.available, volume.total, now);
    } else {
      space_.RenewUnread(now);
    }
    if (!space_.Covers(size, now)) {
      error_ = file_calls::kDiskFull;
      return false;
    }
  }
  const int error = file_calls::WriteAll(handle_, data, size);
  if (error != 0) {
    error_ = error;
    return false;
  }
  space_.Spend(size);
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
  if (handle_ == file_calls::kNone && temporaryPath_.empty()) return;
  file_calls::Discard(handle_, temporaryPath_);
  handle_ = file_calls::kNone;
  temporaryPath_.clear();
}

}  // namespace urldownload
