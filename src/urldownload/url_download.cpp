/*
 * Runs one download around a staged file, which Fetch fills and Commit moves over the destination.
 * A return before the commit leaves the clean-up to the staged file's destructor. The overload for
 * plain text turns the name into a path and takes the same route.
 */
#include "urldownload/url_download.h"

#include "urldownload/download_service.h"
#include "urldownload/file_calls.h"
#include "urldownload/staged_file.h"

#ifdef _WIN32
#include "core/codepage.h"
#endif

namespace urldownload {

long StatusFromHttpError(long responseCode) {
  switch (responseCode) {
    case 404:
    case 410:
      return kObjectNotFound;
    case 401:
    case 403:
    case 407:
      return kAccessDenied;
    // Any other value ends here, 500 as well as 200: the caller has already decided that the reply
    // is a failure.
    default:
      return kDownloadFailure;
  }
}

namespace {

bool Empty(const char* text) { return text == nullptr || *text == '\0'; }

}  // namespace

long DownloadToFile(const char* url, const std::filesystem::path& fileName, const Limits& limits) {
  if (Empty(url) || fileName.empty()) return kInvalidArg;
  if (!ServiceReady()) return kFail;
  // What a run ended from outside left behind goes first.
  RemoveLeftoverTemporaries(fileName);
  StagedFile file(fileName);
  if (file.Error() != 0) return StatusFromFileError(file.Error());
  const long status = Fetch(url, file, limits);
  if (status != kOk) return status;  // the staged file removes itself
  if (!file.Commit()) return StatusFromFileError(file.Error());
  return kOk;
}

long DownloadToFile(const char* url, const char* fileName, const Limits& limits) {
  if (Empty(fileName)) return kInvalidArg;
#ifdef _WIN32
  return DownloadToFile(url, std::filesystem::path(AnsiToWide(fileName)), limits);
#else
  return DownloadToFile(url, std::filesystem::path(fileName), limits);
#endif
}

}  // namespace urldownload
