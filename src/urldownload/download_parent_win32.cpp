// The Windows download, the parent's side: the system's service runs in a child
// process (download_child_win32.cpp) that only downloads; the parent watches it in
// one loop, ends it at the first bound it passes, and whatever the end removes what
// the service kept in its cache. Every step counts against one deadline from the
// press: the answer comes by the deadline plus DownloadWatch::kAnswerMargin.
//
// What the download with the Windows service does (url_download.h):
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
//   call blocks, and a second copy of the program of the same user waits for it.
// - The program ends the download at the first of the bounds of download_watch.h:
//   the deadline, limits.transferTimeoutMs from the press (the child's start
//   included), no progress (no report of the service's steps and no byte more in its
//   files) for limits.noProgressMs, a child that does not start the service in time
//   (all three kConnectionTimeout), or the child's private memory grown more than
//   memoryGrowthBytes past its size when the request went out (kOutOfMemory: the
//   service keeps a header block in memory for as long as it lasts). Ending the
//   child and the clean-up count against the deadline plus
//   DownloadWatch::kAnswerMargin; what does not fit is left for a later run.
// - It also stops the download (kMediumFull) before the free space of the
//   destination's volume, or of the volume of a cache file of the download, would
//   fall below its reserve (ReservedSpace in disk_reserve.h), looking at what the
//   files hold every kLookIntervalMs; the destination's volume must also have room for the
//   copy of the cache file the service makes at the end. A cache file counts from
//   its first byte: the one the service names, and until it names one, a file of the
//   name it gives the URL's copies not there at the press and created or written
//   since (urlmon_cache.h; a service may name the file only at the end).
// - The service shows no window: no credentials dialog (a 401 or 407 fails), no
//   security question; nor does a fault in the child, which fails the download.

#include <urlmon.h>
#include <windows.h>
// after windows.h
#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/codepage.h"
#include "core/compare.h"
#include "core/deadline.h"
#include "urldownload/child_messages.h"
#include "urldownload/child_process_win32.h"
#include "urldownload/disk_reserve.h"
#include "urldownload/download_service.h"
#include "urldownload/download_watch.h"
#include "urldownload/file_calls.h"
#include "urldownload/staged_file.h"
#include "urldownload/url_download.h"
#include "urldownload/urlmon_cache.h"

namespace urldownload {

namespace {

using Clock = std::chrono::steady_clock;

// How often the parent looks at the child: at a fast network's pace (tens of MiB a
// second) a few MiB between looks.
constexpr DWORD kLookIntervalMs = 50;
// How often the cache folder is searched for a file of the download that the
// service has not named yet (a big cache takes a while to list).
constexpr auto kCacheSearchInterval = std::chrono::milliseconds(200);

// What the download has written so far, and where.
class Files {
 public:
  explicit Files(std::filesystem::path staged) : staged_(std::move(staged)) {}

  const std::vector<std::wstring>& Cache() const { return cache_; }
  // Adds a cache file of the download, once.
  void AddCacheFile(std::wstring file) {
    for (const std::wstring& known : cache_) {
      if (EqualIgnoringCase(known, file)) return;
    }
    cache_.push_back(std::move(file));
  }

  // The bytes the files hold now, read once a look.
  unsigned long long Look() {
    stagedBytes_ = FileSize(staged_);
    cachedBytes_ = 0;
    for (const std::wstring& file : cache_) cachedBytes_ += FileSize(file);
    return stagedBytes_ + cachedBytes_;
  }

  // Whether the volumes the download writes to keep their reserve for another look's
  // worth of writing (margin bytes). The service may write the download to its cache
  // file first and copy it to the staged file at the end: the destination's volume
  // must also have room for what the cache file holds beyond the staged file.
  bool AllAboveReserve(unsigned long long margin) const {
    const unsigned long long toCopy = cachedBytes_ > stagedBytes_ ? cachedBytes_ - stagedBytes_ : 0;
    if (!AboveReserve(FolderOf(staged_), margin + toCopy)) return false;
    for (const std::wstring& file : cache_) {
      if (!AboveReserve(FolderOf(file), margin)) return false;
    }
    return true;
  }

 private:
  // A volume that cannot be read is no reason to stop: a full one fails the
  // service's own writes.
  static bool AboveReserve(const std::filesystem::path& folder, unsigned long long bytes) {
    VolumeSpace space;
    return QueryVolumeSpace(folder, space) != 0 ||
           FitsAboveReserve(space.available, space.total, bytes);
  }

  static std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return std::filesystem::path(file).remove_filename();
  }

  const std::filesystem::path staged_;
  std::vector<std::wstring> cache_;
  unsigned long long stagedBytes_ = 0;
  unsigned long long cachedBytes_ = 0;
};

// Takes the child's reports out of reader: cache files and redirect targets are
// kept, every report is progress. False when a report is not one of the child's.
bool TakeReports(RecordReader& reader, DownloadWatch& watch, const ChildProcess& child,
                 Files& files, std::vector<std::wstring>& redirectTargets) {
  ChildReport type{};
  std::string payload;
  while (reader.Next(type, payload)) {
    bool requestSent = false;
    switch (type) {
      case ChildReport::kProgress: {
        const std::optional<std::uint32_t> step = DecodeU32(payload);
        if (!step) return false;
        requestSent = *step == BINDSTATUS_SENDINGREQUEST;
        break;
      }
      case ChildReport::kCacheFile:
        files.AddCacheFile(DecodeWide(payload));
        break;
      case ChildReport::kRedirectTarget:
        redirectTargets.push_back(DecodeWide(payload));
        break;
      default:
        return false;
    }
    watch.Reported(Clock::now(), requestSent, child.PrivateMemory());
  }
  return !reader.Broken();
}

// The user's lock on the service's cache for the downloads of one URL: two copies of
// the program of the same user (which share the cache) download it one after the
// other, so that one copy's search never takes the other's file for its own. Named
// after the user and the URL (by a hash that is the same for the 32- and the 64-bit
// program), in the session's namespace; where it cannot be made the download runs
// without it.
class CacheLock {
 public:
  explicit CacheLock(const char* url) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char* c = url; *c != '\0'; ++c) {
      hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    }
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    std::vector<unsigned char> user(256);
    DWORD size = 0;
    wchar_t* sid = nullptr;
    if (GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()),
                            &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
      std::wstring name = std::wstring(L"Local\\P1-urldownload-") + sid + L"-";
      for (int shift = 60; shift >= 0; shift -= 4) {
        name += L"0123456789abcdef"[(hash >> shift) & 15];
      }
      mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
      LocalFree(sid);
    }
    CloseHandle(token);
  }
  ~CacheLock() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_ != nullptr) CloseHandle(mutex_);
  }
  CacheLock(const CacheLock&) = delete;
  CacheLock& operator=(const CacheLock&) = delete;

  // Takes the lock, waiting until `until` at most; true when it is held, or when
  // there is none to take. A lock whose holder ended without giving it back is held.
  bool Take(Clock::time_point until) {
    if (mutex_ == nullptr) return true;
    const DWORD waited = WaitForSingleObject(mutex_, MillisecondsUntil(until));
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    return held_;
  }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

}  // namespace

long Fetch(const char* url, StagedFile& file, const Limits& limits) {
  DownloadWatch watch(limits, Clock::now());
  const Clock::time_point answerBy = watch.Deadline() + DownloadWatch::kAnswerMargin;
  CacheLock lock(url);
  if (!lock.Take(watch.Deadline())) return kConnectionTimeout;
  const std::filesystem::path& path = file.HandOver();
  FILETIME started;
  GetSystemTimeAsFileTime(&started);
  // The files of the URL's name already in the cache are someone else's: neither
  // their growth nor their removal is this download's.
  const std::vector<std::wstring> earlier =
      UnnamedCacheFiles(url, FILETIME{}, {}, watch.Deadline());
  const auto knownFiles = [&earlier](const Files& files) {
    std::vector<std::wstring> known = earlier;
    known.insert(known.end(), files.Cache().begin(), files.Cache().end());
    return known;
  };
  Files files(path);
  std::vector<std::wstring> redirectTargets;
  RecordReader reader;
  long status = kOk;
  ChildProcess child;
  if (!child.Start(AnsiToWide(url), path.native(), watch.Deadline())) return kFail;
  watch.ChildStarted(Clock::now());
  Clock::time_point lastSearch{};
  unsigned long long lastWritten = 0;
  for (;;) {
    const DWORD wait = std::min<DWORD>(kLookIntervalMs, MillisecondsUntil(watch.Deadline()));
    const bool ended = child.WaitEnded(wait);
    // Once the child has ended, this read takes whatever it left in the pipe.
    child.ReadReports(reader);
    if (!TakeReports(reader, watch, child, files, redirectTargets)) {
      status = kFail;
      break;
    }
    if (ended) {
      status = child.ExitStatus();
      break;
    }
    const auto now = Clock::now();
    if (files.Cache().empty() && now - lastSearch >= kCacheSearchInterval) {
      lastSearch = now;
      for (std::wstring& found :
           UnnamedCacheFiles(url, started, knownFiles(files), watch.Deadline())) {
        files.AddCacheFile(std::move(found));
      }
    }
    const unsigned long long written = files.Look();
    watch.Written(now, written);
    const unsigned long long growth = written > lastWritten ? written - lastWritten : 0;
    lastWritten = written;
    if (!files.AllAboveReserve(std::max<unsigned long long>(growth, kSpaceCheckBytes))) {
      status = kMediumFull;
      break;
    }
    status = watch.Verdict(Clock::now(), child.PrivateMemory());
    if (status != kOk) break;
  }
  const bool gone = child.End(std::min(Clock::now() + DownloadWatch::kEndAllowance, answerBy));
  // The names the child reported after the last look.
  child.ReadReports(reader);
  TakeReports(reader, watch, child, files, redirectTargets);
  // Files the service wrote but named to nobody before the child ended. A child that
  // is not gone yet still holds its files: they are left for the service.
  if (status != kOk && gone) {
    for (std::wstring& found : UnnamedCacheFiles(url, started, knownFiles(files), answerBy)) {
      files.AddCacheFile(std::move(found));
    }
  }
  ForgetCachedCopies(url, redirectTargets, files.Cache(), answerBy);
  return status;
}

}  // namespace urldownload
