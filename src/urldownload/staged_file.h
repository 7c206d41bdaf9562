#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "urldownload/disk_reserve.h"
#include "urldownload/file_calls.h"
#include "urldownload/url_download.h"

namespace urldownload {

// A new file that takes the place of a destination file only when it is complete.
// The data goes to a temporary file created in the destination's folder under a
// hidden name derived from the destination's name; Commit moves it over the
// destination. A staged file that is not committed is removed when it goes away,
// so a failed download leaves neither debris nor a damaged destination.
//
// Write keeps the destination's volume above its reserve (disk_reserve.h): it looks
// at the volume's free space as often as SpaceBudget says, and refuses, as the system
// does on a full disk, a write that would take the free space below the reserve.
//
// Error codes are the file calls' (file_calls.h).
class StagedFile {
 public:
  // Creates the temporary file; Error() tells whether that worked.
  explicit StagedFile(std::filesystem::path destination);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // The system's code of the first failure so far, 0 when there was none.
  int Error() const { return error_; }

  // Appends size bytes; false (and Error() set) when they could not all be written,
  // or would take the volume below its reserve (the system's disk-full code).
  bool Write(const char* data, std::size_t size);

  // For a service that writes the file itself, by name: closes the program's own
  // handle and returns the temporary file's path. The file stays the staged file's
  // (moved by Commit, removed otherwise); Write fails from now on.
  const std::filesystem::path& HandOver();

  // Flushes the data to disk and moves the temporary file over the destination;
  // false (and Error() set) on any failure, after which the temporary file is gone.
  bool Commit();

 private:
  void Discard();

  std::filesystem::path destination_;
  std::filesystem::path folder_;  // the destination's, where the volume's space is read
  std::filesystem::path temporaryPath_;
  SpaceBudget space_;
  FileHandle handle_ = kNoFile;
  int error_ = 0;
};

// "<folder>.<name>.<random>.part" for a destination "<folder><name>". The name is 13
// characters longer than the destination's: a destination whose name is within 13 of
// the file system's limit cannot be staged (the file calls' error for too long a name).
std::filesystem::path TemporaryPathFor(const std::filesystem::path& destination);

// Whether name is a temporary file name that TemporaryPathFor gives for a
// destination named destinationName (its last part, without the folder).
bool IsTemporaryNameFor(const std::filesystem::path& name,
                        const std::filesystem::path& destinationName);

// A temporary file older than this is left over from a run that was ended from
// outside (killed, a power cut): twice the longest a download may run, so the file
// of a run still under way, or still ending, is never taken for one.
inline constexpr std::int64_t kLeftoverAgeSeconds = 2 * kTransferTimeoutMs / 1000;

// Removes the temporary files of destination's name in its folder that were last
// written more than olderThanSeconds ago, and nothing else.
void RemoveLeftoverTemporaries(const std::filesystem::path& destination,
                               std::int64_t olderThanSeconds = kLeftoverAgeSeconds);

}  // namespace urldownload
