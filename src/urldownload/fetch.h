#pragma once

// What DownloadToFile needs of the platform's download service
// (url_download_curl.cpp, url_download_urlmon.cpp).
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
