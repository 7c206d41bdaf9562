#pragma once

// The URL download service: fetches the resource that a URL names into a file, in
// one blocking call. On Windows it is the system's own service (URLDownloadToFileA
// of urlmon) in a child process; elsewhere libcurl.

namespace urldownload {

inline constexpr long kMaxRedirects = 10;
inline constexpr long kConnectTimeoutSeconds = 30;
inline constexpr long kLowSpeedLimitBytesPerSecond = 1;
inline constexpr long kLowSpeedTimeSeconds = 60;
inline constexpr long kTransferTimeoutMs = 120000;
// Half of the 64 MiB the program may take above idle under any server: on Windows
// the download's process holds what it took until the program ends it, a look later.
inline constexpr unsigned long long kMemoryGrowthLimitBytes = 32ull * 1024 * 1024;

// The bounds of one download that a caller may tighten (tests do, so as not to
// wait two minutes, or for a flood to fill memory).
struct Limits {
  long transferTimeoutMs = kTransferTimeoutMs;
  unsigned long long memoryGrowthBytes = kMemoryGrowthLimitBytes;
  // How long a Windows download may go without progress: neither a report of the
  // service's nor a byte more in the files it writes.
  long noProgressMs = kLowSpeedTimeSeconds * 1000;
};

// DownloadToFile(url, fileName, limits) returns when the download has ended. It
// returns 0 exactly when the resource has been fetched and written to fileName,
// and one of the negative status codes below on any failure.
//
// How a download runs with libcurl:
// - The URL is handed to libcurl unchanged: no escaping, nothing added.
// - Redirects are followed, at most kMaxRedirects of them; libcurl's default set of
//   protocols applies to redirect targets (no file: URLs).
// - A reply status of 400 or more is a failure, and nothing is written; so is a
//   redirect status (3xx) that is not followed, for want of a usable Location.
// - Connecting gives up after kConnectTimeoutSeconds; a transfer gives up once it
//   has moved less than kLowSpeedLimitBytesPerSecond for kLowSpeedTimeSeconds, and
//   in any case once the whole download has run for kTransferTimeoutMs.
// - Proxies: first the system's proxy resolver (libproxy, loaded at run time where
//   it is installed) is asked for the URL, by the helper program proxy-lookup beside
//   the program, which ends at the latest with the download's bound, and only where
//   a desktop's settings can apply (proxy_lookup_posix.h); the
//   look-up counts towards transferTimeoutMs, and a look-up that has not answered by
//   then fails the download (kConnectionTimeout). It reads the desktop's settings: a
//   manual proxy and its exceptions, a configuration script, automatic detection. Its
//   answers are tried in order (proxy_answers.h), the next only when the one before
//   could not be reached: a proxy carries the download whatever no_proxy says;
//   direct://, no answer, or no resolver at all leave the proxy to libcurl's own
//   reading of the environment variables http_proxy, https_proxy, all_proxy and
//   no_proxy. The resolver is not asked again for a redirect's host: a proxy it named
//   carries the redirects too, while libcurl applies the environment's variables to
//   each host anew.
// - The body goes to the file as it comes, and the download fails with kMediumFull
//   before it would take the free space on fileName's volume below the reserve of
//   disk_reserve.h, min(1 GiB, 10 % of the volume).
//
// With the Windows service:
// - The URL, redirects, proxies and the connect time-out are the service's and the
//   system's settings. The service is asked to fetch from the server every time and
//   to keep nothing in its cache, and whatever it kept there for the download is
//   removed after every run, success or failure.
// - The final reply's status (after the redirects the service follows) must be a
//   success (2xx): anything else is a failure, even where the service reports
//   success and writes the error page. So is a reply with no status and no byte,
//   and a body shorter or longer than the length its reply declared.
// - The download runs in a child process of the program's own executable
//   (download_child.h) that makes the one call of the service and reports its steps.
//   The program watches it and ends it before DownloadToFile returns, whatever the
//   end, which closes the connection, frees the memory and stops the writes, and
//   then removes what the service kept in its cache. One download at a time: the
//   call blocks.
// - The program ends the download at the first of these bounds: no progress (no
//   report of the service's steps and no byte more in its files) for
//   limits.noProgressMs, the whole download past transferTimeoutMs from the start
//   of the service, a child that does not start the service within 10 s (all three
//   kConnectionTimeout), or the child's private memory grown more than
//   memoryGrowthBytes past its size when the request went out (kOutOfMemory: the
//   service keeps a header block in memory for as long as it lasts).
// - It also stops the download (kMediumFull) before the free space of the
//   destination's volume, or of the volume of a cache file of the download, would
//   fall below its reserve (ReservedSpace in disk_reserve.h), looking at what the
//   files hold every 50 ms; the destination's volume must also have room for the
//   copy of the cache file the service makes at the end. A cache file counts from
//   its first byte: the one the service names, and until it names one, a file of the
//   name it gives the URL's copies created since the download began (urlmon_cache.h;
//   a service may name the file only at the end).
// - The service shows no window: no credentials dialog (a 401 or 407 fails), no
//   security question; nor does a fault in the child, which fails the download.
//
// Both ways, the body goes to a new temporary file beside fileName (a hidden name
// derived from fileName; on Linux created with the usual mode 0666 less the
// umask), which is moved over fileName only when the whole download has
// succeeded. After a failure the temporary file is removed and an earlier fileName
// is left as it was. Temporary files of fileName's name that a run ended from
// outside left behind (older than kLeftoverAgeSeconds) are removed at the start of
// the next run; no other file is touched.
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
