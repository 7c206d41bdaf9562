// The download on Windows inside one process: the system's own URL download
// service, URLDownloadToFileA of urlmon, with the system's proxy and security
// settings. A status callback (urlmon_callback.cpp) reads the reply's status (the
// service itself may report success for an error page), asks the server every time
// and, with a watchdog thread, ends a download that stalls, runs too long or fills
// memory. The program runs this in a child process (download_child_win32.cpp).
//
// COM's rules: the download runs on a worker thread of its own that enters the
// multithreaded apartment, and so does the watchdog, so the binding that the
// service hands to the callback may be used from either. The calling thread only
// waits for the worker: it takes no COM object and dispatches nothing meanwhile.

#include <urlmon.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "urldownload/platform.h"
#include "urldownload/staged_file.h"
#include "urldownload/url_download.h"
#include "urldownload/urlmon_cache.h"
#include "urldownload/urlmon_callback.h"
#include "urldownload/urlmon_download.h"

namespace urldownload {
namespace {

// Short, since a header flood fills memory at tens of MiB a second.
constexpr auto kWatchInterval = std::chrono::milliseconds(200);

// COM in the multithreaded apartment for the calling thread while the object lives.
class MultithreadedApartment {
 public:
  MultithreadedApartment() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~MultithreadedApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  HRESULT Result() const { return result_; }

 private:
  HRESULT result_;
};

// What the files of a download hold now: the staged file and the service's cache
// files. Until the service names a cache file, the cache folder is searched for one
// it writes without naming it yet, which is then named to the callback, so that it
// is counted and removed too. (A cache of many files takes a while to search: once a
// file is known the search stops.)
unsigned long long BytesWritten(const std::string& url, const std::string& path,
                                const FILETIME& since, DownloadCallback& callback) {
  if (callback.CacheFiles().empty()) {
    for (const std::wstring& file : UnnamedCacheFiles(url.c_str(), since, {})) {
      callback.NoteCacheFile(file);
    }
  }
  unsigned long long bytes = FileSize(path);
  for (const std::wstring& file : callback.CacheFiles()) bytes += FileSize(file);
  return bytes;
}

// Looks at the download every kWatchInterval from its own thread while it lasts.
class Watchdog {
 public:
  Watchdog(DownloadCallback& callback, const std::string& url, const std::string& path)
      : thread_([this, &callback, &url, &path] {
          const MultithreadedApartment apartment;
          FILETIME since;
          GetSystemTimeAsFileTime(&since);
          std::unique_lock<std::mutex> lock(mutex_);
          while (!changed_.wait_for(lock, kWatchInterval, [this] { return done_; })) {
            lock.unlock();
            if (SUCCEEDED(apartment.Result())) {
              callback.Watch(BytesWritten(url, path, since, callback));
            }
            lock.lock();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::thread thread_;
};

// One download, shared by its worker thread and the caller: a caller that stops
// waiting at a bound leaves the worker to the end of the download's process.
struct Download {
  Download(std::string url, std::string path, DownloadCallback* callback)
      : url(std::move(url)), path(std::move(path)), callback(callback) {}
  ~Download() { callback->Release(); }
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  const std::string url;
  const std::string path;            // the staged file, which the service writes by name
  DownloadCallback* const callback;  // the caller's reference, given back at the end
  std::mutex mutex;                  // guards what follows
  std::condition_variable ended;
  bool done = false;
  HRESULT result = E_FAIL;
};

// The worker thread: the download in the multithreaded apartment.
void RunDownload(const std::shared_ptr<Download>& download) {
  HRESULT result = E_FAIL;
  {
    const MultithreadedApartment apartment;
    result = FAILED(apartment.Result())
                 ? apartment.Result()
                 : URLDownloadToFileA(nullptr, download->url.c_str(), download->path.c_str(), 0,
                                      download->callback);
  }
  {
    std::lock_guard<std::mutex> lock(download->mutex);
    download->result = result;
    download->done = true;
  }
  download->ended.notify_all();
}

}  // namespace

unsigned long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

unsigned long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

long DownloadHere(const std::string& url, const std::string& path, const Limits& limits,
                  DownloadCallback::NameReport report) {
  const auto download =
      std::make_shared<Download>(url, path, DownloadCallback::Create(limits, std::move(report)));
  DownloadCallback& callback = *download->callback;
  const auto giveUpAt =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.transferTimeoutMs);
  HRESULT result = E_FAIL;
  {
    const Watchdog watchdog(callback, download->url, download->path);
    std::thread(RunDownload, download).detach();
    std::unique_lock<std::mutex> lock(download->mutex);
    while (!download->ended.wait_for(lock, kWatchInterval, [&] { return download->done; })) {
      if (callback.Ending() || std::chrono::steady_clock::now() > giveUpAt) {
        return callback.OverMemory() ? kOutOfMemory : kConnectionTimeout;
      }
    }
    result = download->result;
  }
  // What the service kept in its cache goes once this process has ended (the
  // parent's part, download_child_win32.cpp).
  if (callback.OverMemory()) return kOutOfMemory;
  if (callback.TimedOut()) return kConnectionTimeout;
  const DWORD code = callback.ResponseCode();
  if (code != 0 && !DownloadCallback::IsSuccess(code)) return StatusFromHttpError(code);
  if (FAILED(result)) return static_cast<long>(result);
  // No reply at all (no status, not a byte): a server that closed without
  // answering, which the service may still report as a success.
  const auto size = static_cast<long long>(FileSize(path));
  if (code == 0 && size == 0) return kDownloadFailure;
  // A body cut short of the length its reply declared (the connection closed
  // early), which the service may report as a success.
  const long long declared = callback.DeclaredLength();
  if (declared >= 0 && size != declared) return kDownloadFailure;
  return kOk;
}

}  // namespace urldownload
