#pragma once

// The URL download service: fetches the resource that a URL names into a file, in
// one blocking call. On Windows it is the system's own service (urlmon) in a child
// process; elsewhere libcurl.

#include <filesystem>

namespace urldownload {

// The whole download: on Windows from the press, the child's start included.
inline constexpr long kTransferTimeoutMs = 120000;
// How long a download may go without progress.
inline constexpr long kNoProgressMs = 60000;
// What the download may take of memory (bench/README.md says why this much).
inline constexpr unsigned long long kMemoryGrowthLimitBytes = 32ull * 1024 * 1024;

// The bounds of one download that a caller may tighten (tests do, so as not to
// wait two minutes, or for a flood to fill memory).
struct Limits {
  long transferTimeoutMs = kTransferTimeoutMs;
  // How much the download's process may grow while it runs: on Windows that of the
  // child that runs the service. libcurl takes no more than its receive buffer
  // (100 KiB) and its own bound on a reply's header block, whatever the server sends,
  // and so is not held to it.
  unsigned long long memoryGrowthBytes = kMemoryGrowthLimitBytes;
  // How long the download may go without progress: on Windows neither a report of
  // the service's nor a byte more in the files it writes; with libcurl less than a
  // byte a second for that time, in whole seconds (rounded up), where libcurl takes
  // the speed over its last five seconds (a stop after a burst counts from a few
  // seconds after it).
  long noProgressMs = kNoProgressMs;
};

// DownloadToFile(url, fileName, limits) returns when the download has ended. It
// returns 0 exactly when the resource has been fetched and written to fileName,
// and one of the negative status codes below on any failure. A reply status of 400
// or more is a failure. Each system's service holds the download to limits: how, and
// what else it fails, is beside its code (url_download_curl.cpp; on Windows
// download_parent_win32.cpp with download_watch.h, and the reply's rules in
// urlmon_callback.h).
//
// Every way, the body goes to a new temporary file beside fileName (a hidden name
// derived from fileName; on Linux created with the usual mode 0666 less the
// umask), which is moved over fileName only when the whole download has
// succeeded. After a failure the temporary file is removed and an earlier fileName
// is left as it was. Temporary files of fileName's name that a run ended from
// outside left behind (older than kLeftoverAgeSeconds) are removed at the start of
// the next run; no other file is touched.
long DownloadToFile(const char* url, const std::filesystem::path& fileName,
                    const Limits& limits = {});

// The same with fileName in the program's single-byte text: on Windows the ANSI
// code page.
long DownloadToFile(const char* url, const char* fileName, const Limits& limits = {});

// Status codes: 32-bit HRESULT values as the Windows URL download service reports
// them, sign-extended into a long.
constexpr long Status(unsigned int hresult) { return static_cast<int>(hresult); }

inline constexpr long kOk = 0;
inline constexpr long kFail = Status(0x80004005);              // E_FAIL
inline constexpr long kInvalidArg = Status(0x80070057);        // E_INVALIDARG: no URL or file name
inline constexpr long kOutOfMemory = Status(0x8007000E);       // E_OUTOFMEMORY
inline constexpr long kPathNotFound = Status(0x80070003);      // the destination folder is missing
inline constexpr long kAccessDenied = Status(0x80070005);      // E_ACCESSDENIED: folder or server
inline constexpr long kMediumFull = Status(0x80030070);        // STG_E_MEDIUMFULL
inline constexpr long kWriteFault = Status(0x8003001D);        // STG_E_WRITEFAULT
inline constexpr long kInvalidUrl = Status(0x800C0002);        // INET_E_INVALID_URL
inline constexpr long kCannotConnect = Status(0x800C0004);     // INET_E_CANNOT_CONNECT
inline constexpr long kResourceNotFound = Status(0x800C0005);  // INET_E_RESOURCE_NOT_FOUND: no host
inline constexpr long kObjectNotFound = Status(0x800C0006);    // INET_E_OBJECT_NOT_FOUND: 404, 410
inline constexpr long kDownloadFailure = Status(0x800C0008);   // INET_E_DOWNLOAD_FAILURE
inline constexpr long kConnectionTimeout = Status(0x800C000B);  // INET_E_CONNECTION_TIMEOUT
inline constexpr long kSecurityProblem = Status(0x800C000E);    // INET_E_SECURITY_PROBLEM
inline constexpr long kRedirectFailed = Status(0x800C0014);     // INET_E_REDIRECT_FAILED

}  // namespace urldownload
