#pragma once

// The download service each system provides: libcurl in the program's own process
// (url_download_curl.cpp), or on Windows the system's service in a child process
// that the program watches and ends (download_parent_win32.cpp).

namespace urldownload {

class StagedFile;
struct Limits;

// Whether the service can be used in this process: with libcurl, whether its one
// set-up per process worked; on Windows, whether main called RunDownloadChildIfAsked
// (download_child.h), without which no child could run the download.
bool ServiceReady();

// Runs the download of url into file, which it does not commit, within limits;
// returns the status.
long Fetch(const char* url, StagedFile& file, const Limits& limits);

// The status for a reply status of 400 or more.
long StatusFromHttpError(long responseCode);

}  // namespace urldownload
