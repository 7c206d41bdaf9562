#include "urldownload/staged_file.h"

#include <random>
#include <string_view>
#include <utility>

namespace urldownload {

namespace {

constexpr int kCreateAttempts = 100;

constexpr std::string_view kSuffixChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 6;
constexpr std::string_view kExtension = ".part";

using NativeString = std::filesystem::path::string_type;

// ASCII text in the characters of the system's paths.
NativeString Native(std::string_view ascii) { return NativeString(ascii.begin(), ascii.end()); }

NativeString RandomSuffix() {
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, kSuffixChars.size() - 1);
  NativeString suffix(kSuffixLength, ' ');
  for (auto& c : suffix) c = kSuffixChars[pick(random)];
  return suffix;
}

// ".<name>.", which the random suffix follows.
NativeString TemporaryPrefix(const std::filesystem::path& destinationName) {
  return Native(".") + destinationName.native() + Native(".");
}

}  // namespace

std::filesystem::path TemporaryPathFor(const std::filesystem::path& destination) {
  std::filesystem::path path = destination;
  path.replace_filename(TemporaryPrefix(destination.filename()) + RandomSuffix() +
                        Native(kExtension));
  return path;
}

bool IsTemporaryNameFor(const std::filesystem::path& name,
                        const std::filesystem::path& destinationName) {
  const NativeString prefix = TemporaryPrefix(destinationName);
  const std::basic_string_view<std::filesystem::path::value_type> text = name.native();
  if (text.size() != prefix.size() + kSuffixLength + kExtension.size()) return false;
  if (text.substr(0, prefix.size()) != prefix) return false;
  if (text.substr(prefix.size() + kSuffixLength) != Native(kExtension)) return false;
  return text.substr(prefix.size(), kSuffixLength).find_first_not_of(Native(kSuffixChars)) ==
         text.npos;
}

void RemoveLeftoverTemporaries(const std::filesystem::path& destination,
                               std::int64_t olderThanSeconds) {
  const std::filesystem::path name = destination.filename();
  if (name.empty()) return;
  std::filesystem::path path = destination;
  for (const FileAge& file : PlainFiles(path.remove_filename())) {
    if (file.ageSeconds > olderThanSeconds && IsTemporaryNameFor(file.name, name)) {
      RemoveFile(std::filesystem::path(destination).replace_filename(file.name));
    }
  }
}

StagedFile::StagedFile(std::filesystem::path destination)
    : destination_(std::move(destination)),
      folder_(std::filesystem::path(destination_).remove_filename()) {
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

const std::filesystem::path& StagedFile::HandOver() {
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
