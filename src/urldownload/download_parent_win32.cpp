// The Windows download (url_download.h), the parent's side: the service runs in a
// child process (download_child_win32.cpp) that only downloads; this side watches it
// in one loop against the bounds of download_watch.h, ends it at the first it passes,
// and whatever the end removes what the service kept in its cache (urlmon_cache.h).
// Ending the child and the clean-up count against the deadline plus
// DownloadWatch::kAnswerMargin; what does not fit is left for a later run.
//
// It also stops the download (kMediumFull) before the free space of a volume it
// writes to would fall below its reserve (disk_reserve.h), looking every
// kLookIntervalMs: the destination's, which must also have room for the copy the
// service makes of its cache file at the end, and the cache file's (the cache
// folder's until the service names the file). What the service has written is the
// body's bytes it reports received (all of them go to its cache file), or what its
// cache files hold where that is more, and the staged file's size. Until the service
// names its file, the cache folder is searched for it by the name the service gives
// it (urlmon_cache.h): wine reports neither the count nor the name while a server
// floods it. A file found so is counted, and removed at the end only where no cache
// entry names it and nobody holds it open.

#include <urlmon.h>
#include <windows.h>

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
#include "urldownload/urlmon_callback.h"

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
  Files(std::filesystem::path staged, std::wstring cacheFolder)
      : staged_(std::move(staged)), cacheFolder_(std::move(cacheFolder)) {}

  // The cache files the service named.
  const std::vector<std::wstring>& Cache() const { return cache_; }
  // Adds a cache file the service named, once; a file the search found before is
  // the same file, counted once.
  void AddCacheFile(std::wstring file) {
    std::erase_if(unnamed_,
                  [&file](const std::wstring& found) { return EqualIgnoringCase(found, file); });
    AddOnce(cache_, std::move(file));
  }
  // The files the search took for the download's before the service named one.
  const std::vector<std::wstring>& Unnamed() const { return unnamed_; }
  // Adds a file the search took for the download's: counted, and removed at the end
  // only as ForgetCachedCopies says.
  void AddUnnamed(std::wstring file) {
    if (!Contains(cache_, file)) AddOnce(unnamed_, std::move(file));
  }
  // The service's count of the body's bytes received.
  void Received(std::uint32_t count) { received_ = ReceivedBytes(received_, count); }

  // The bytes the files hold now, read once a look: the staged file's, and the cache
  // file's as the service counts them, or as the files it named (or the search found)
  // hold them where that is more (a count reported late, or not at all).
  unsigned long long Look() {
    stagedBytes_ = FileSize(staged_);
    unsigned long long files = 0;
    for (const auto* list : {&cache_, &unnamed_}) {
      for (const std::wstring& file : *list) files += FileSize(file);
    }
    cachedBytes_ = std::max<unsigned long long>(received_, files);
    return stagedBytes_ + cachedBytes_;
  }

  // Whether the volumes the download writes to keep their reserve for another look's
  // worth of writing (margin bytes). The service writes the download to its cache
  // file and may copy it to the staged file at the end: the destination's volume
  // must also have room for what the cache file holds beyond the staged file.
  bool AllAboveReserve(unsigned long long margin) const {
    const unsigned long long toCopy = cachedBytes_ > stagedBytes_ ? cachedBytes_ - stagedBytes_ : 0;
    if (!AboveReserve(FolderOf(staged_), margin + toCopy)) return false;
    if (cache_.empty() && unnamed_.empty()) {
      return cacheFolder_.empty() || AboveReserve(cacheFolder_, margin);
    }
    for (const auto* list : {&cache_, &unnamed_}) {
      for (const std::wstring& file : *list) {
        if (!AboveReserve(FolderOf(file), margin)) return false;
      }
    }
    return true;
  }

 private:
  static bool Contains(const std::vector<std::wstring>& list, const std::wstring& file) {
    return std::any_of(list.begin(), list.end(), [&file](const std::wstring& known) {
      return EqualIgnoringCase(known, file);
    });
  }
  static void AddOnce(std::vector<std::wstring>& list, std::wstring file) {
    if (!Contains(list, file)) list.push_back(std::move(file));
  }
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
  const std::wstring cacheFolder_;
  std::vector<std::wstring> cache_;
  std::vector<std::wstring> unnamed_;
  std::uint64_t received_ = 0;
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
      case ChildReport::kReceived: {
        const std::optional<std::uint32_t> count = DecodeU32(payload);
        if (!count) return false;
        files.Received(*count);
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
  DownloadWatch watch(limits, Clock::now());
  const Clock::time_point answerBy = watch.Deadline() + DownloadWatch::kAnswerMargin;
  const std::filesystem::path& path = file.HandOver();
  FILETIME started;
  GetSystemTimeAsFileTime(&started);
  // The files of the URL's name already in the cache are someone else's: their
  // growth is not this download's.
  const std::vector<std::wstring> earlier =
      UnnamedCacheFiles(url, FILETIME{}, {}, watch.Deadline());
  Files files(path, CacheFolder());
  // Adds the files of the download that the service has not named, searched until
  // `until`.
  const auto searchUnnamed = [&](Clock::time_point until) {
    for (std::wstring& found : UnnamedCacheFiles(url, started, earlier, until)) {
      files.AddUnnamed(std::move(found));
    }
  };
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
      searchUnnamed(watch.Deadline());
    }
    const unsigned long long written = files.Look();
    watch.Written(now, written);
    const unsigned long long growth = written > lastWritten ? written - lastWritten : 0;
    lastWritten = written;
    // The service's count reaches the parent up to kProgressReportBytes late.
    if (!files.AllAboveReserve(std::max<unsigned long long>(growth, kSpaceCheckBytes) +
                               DownloadCallback::kProgressReportBytes)) {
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
  // A file the service created after the last search and never named. A child that
  // is not gone yet still holds its files: they are left for the service.
  if (gone && files.Cache().empty()) searchUnnamed(answerBy);
  ForgetCachedCopies(url, redirectTargets, files.Cache(), files.Unnamed(), answerBy);
  return status;
}

}  // namespace urldownload
