// The Windows download, the parent's side: the system's service runs in a child
// process (download_child_win32.cpp) that only downloads; the parent watches it in
// one loop, ends it at the first bound it passes, and whatever the end removes what
// the service kept in its cache.

#include <urlmon.h>
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/path.h"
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
// The least room the parent keeps above a volume's reserve between two looks.
constexpr unsigned long long kLeastMargin = 4ull * 1024 * 1024;

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t end = path.find_last_of(L"\\/:");
  return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

// What the download has written so far, and where.
class Files {
 public:
  explicit Files(const std::string& stagedPath) : staged_(Widened(stagedPath)) {}

  const std::vector<std::wstring>& Cache() const { return cache_; }
  // Adds a cache file of the download, once.
  void AddCacheFile(std::wstring file) {
    for (const std::wstring& known : cache_) {
      if (SameFileName(known, file)) return;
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
    VolumeSpace space;
    if (QueryVolumeSpace(FolderOf(staged_), space) == 0 &&
        !FitsAboveReserve(space.available, space.total, margin + toCopy)) {
      return false;
    }
    for (const std::wstring& file : cache_) {
      if (QueryVolumeSpace(FolderOf(file), space) == 0 &&
          !FitsAboveReserve(space.available, space.total, margin)) {
        return false;
      }
    }
    return true;
  }

 private:
  const std::wstring staged_;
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

}  // namespace

long Fetch(const char* url, StagedFile& file, const Limits& limits) {
  const std::string path = file.HandOver();
  FILETIME started;
  GetSystemTimeAsFileTime(&started);
  Files files(path);
  std::vector<std::wstring> redirectTargets;
  RecordReader reader;
  long status = kOk;
  {
    ChildProcess child;
    DownloadWatch watch(limits, Clock::now());
    if (!child.Start({url, path})) return kFail;
    Clock::time_point lastSearch{};
    unsigned long long lastWritten = 0;
    for (;;) {
      const bool ended = child.WaitEnded(kLookIntervalMs);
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
        for (std::wstring& found : UnnamedCacheFiles(url, started, files.Cache())) {
          files.AddCacheFile(std::move(found));
        }
      }
      const unsigned long long written = files.Look();
      watch.Written(now, written);
      const unsigned long long growth = written > lastWritten ? written - lastWritten : 0;
      lastWritten = written;
      if (!files.AllAboveReserve(growth > kLeastMargin ? growth : kLeastMargin)) {
        status = kMediumFull;
        break;
      }
      status = watch.Verdict(now, child.PrivateMemory());
      if (status != kOk) break;
    }
    child.End();
    // The names the child reported after the last look.
    child.ReadReports(reader);
    TakeReports(reader, watch, child, files, redirectTargets);
  }  // the child is gone here, and its files are closed
  // Files the service wrote but named to nobody before the child ended.
  if (status != kOk) {
    for (std::wstring& found : UnnamedCacheFiles(url, started, files.Cache())) {
      files.AddCacheFile(std::move(found));
    }
  }
  ForgetCachedCopies(url, redirectTargets, files.Cache());
  return status;
}

}  // namespace urldownload
