#include "urldownload/url_download.h"

#include "urldownload/download_service.h"
#include "urldownload/staged_file.h"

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
    default:
      return kDownloadFailure;
  }
}

long DownloadToFile(const char* url, const char* fileName, const Limits& limits) {
  if (url == nullptr || *url == '\0' || fileName == nullptr || *fileName == '\0') {
    return kInvalidArg;
  }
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

}  // namespace urldownload
