// The download on Windows: the system's own URL download service, URLDownloadToFileA
// of urlmon, with the system's proxy, cache and security settings. A status
// callback reads the reply's status (the service itself may report success for an
// error page) and, with a watchdog thread, ends a download that stalls.

#include <urlmon.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "urldownload/fetch.h"
#include "urldownload/staged_file.h"
#include "urldownload/url_download.h"

namespace urldownload {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kNoProgressLimit = std::chrono::seconds(kLowSpeedTimeSeconds);
constexpr auto kWatchInterval = std::chrono::seconds(1);

// The bind status callback of one download. It lives on the caller's stack for the
// length of the call; the service's references to it end before the call returns.
class DownloadCallback final : public IBindStatusCallback, public IHttpNegotiate {
 public:
  explicit DownloadCallback(const Limits& limits)
      : overallLimit_(std::chrono::milliseconds(limits.transferTimeoutMs)),
        started_(Clock::now()),
        lastProgress_(started_) {}
  ~DownloadCallback() {
    if (binding_ != nullptr) binding_->Release();
  }

  // The HTTP status of the reply, 0 when the service reported none.
  DWORD ResponseCode() const { return responseCode_; }
  // True when the callback ended the download for lack of progress.
  bool TimedOut() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timedOut_;
  }

  // Called by the watchdog thread while the service waits: aborts, once, a download
  // that made no progress for too long or that runs too long in all. (The service
  // calls the callback only when something happens, so a silent server would
  // otherwise never give it the chance.)
  void Watch() {
    IBinding* binding = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (binding_ == nullptr || abortRequested_ || !OutOfTimeLocked()) return;
      abortRequested_ = true;
      binding = binding_;
      binding->AddRef();
    }
    binding->Abort();
    binding->Release();
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IBindStatusCallback)) {
      *object = static_cast<IBindStatusCallback*>(this);
    } else if (IsEqualIID(riid, IID_IHttpNegotiate)) {
      *object = static_cast<IHttpNegotiate*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override { return --references_; }

  // IBindStatusCallback
  STDMETHODIMP OnStartBinding(DWORD, IBinding* binding) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (binding != nullptr) {
      binding->AddRef();
      if (binding_ != nullptr) binding_->Release();
      binding_ = binding;
    }
    return S_OK;
  }
  STDMETHODIMP GetPriority(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP OnLowResource(DWORD) override { return S_OK; }
  // Progress is a new byte count or a new step (connecting, sending, ...).
  STDMETHODIMP OnProgress(ULONG progress, ULONG, ULONG statusCode, LPCWSTR) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (progress != lastProgressCount_ || statusCode != lastStatusCode_) {
      lastProgressCount_ = progress;
      lastStatusCode_ = statusCode;
      lastProgress_ = Clock::now();
    }
    return OutOfTimeLocked() ? E_ABORT : S_OK;
  }
  STDMETHODIMP OnStopBinding(HRESULT, LPCWSTR) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (binding_ != nullptr) {
      binding_->Release();
      binding_ = nullptr;
    }
    return S_OK;
  }
  // The service's own binding flags and information stay as they are.
  STDMETHODIMP GetBindInfo(DWORD*, BINDINFO*) override { return S_OK; }
  STDMETHODIMP OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return S_OK; }
  STDMETHODIMP OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

  // IHttpNegotiate
  STDMETHODIMP BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additionalHeaders) override {
    if (additionalHeaders != nullptr) *additionalHeaders = nullptr;
    return S_OK;
  }
  // The final reply's status, after the redirects the service follows: anything
  // but a success ends the download.
  STDMETHODIMP OnResponse(DWORD code, LPCWSTR, LPCWSTR, LPWSTR* additionalHeaders) override {
    if (additionalHeaders != nullptr) *additionalHeaders = nullptr;
    responseCode_ = code;
    return IsSuccess(code) ? S_OK : E_ABORT;
  }

  static bool IsSuccess(DWORD code) { return code >= 200 && code < 300; }

 private:
  bool OutOfTimeLocked() {
    const auto now = Clock::now();
    if (now - lastProgress_ > kNoProgressLimit || now - started_ > overallLimit_) timedOut_ = true;
    return timedOut_;
  }

  const Clock::duration overallLimit_;
  ULONG references_ = 1;
  DWORD responseCode_ = 0;
  mutable std::mutex mutex_;  // guards what the watchdog thread reads, below
  IBinding* binding_ = nullptr;
  ULONG lastProgressCount_ = 0;
  ULONG lastStatusCode_ = 0;
  Clock::time_point started_;
  Clock::time_point lastProgress_;
  bool timedOut_ = false;
  bool abortRequested_ = false;
};

// Looks at the download once a second from its own thread while it lasts.
class Watchdog {
 public:
  explicit Watchdog(DownloadCallback& callback)
      : thread_([this, &callback] {
          std::unique_lock<std::mutex> lock(mutex_);
          while (!changed_.wait_for(lock, kWatchInterval, [this] { return done_; })) {
            lock.unlock();
            callback.Watch();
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

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::thread thread_;
};

// Whether the file at path is empty (or unreadable).
bool FileIsEmpty(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return true;
  return data.nFileSizeHigh == 0 && data.nFileSizeLow == 0;
}

// COM for the calling thread, for the length of one download.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }

 private:
  HRESULT result_;
};

}  // namespace

bool ServiceReady() { return true; }

long StatusFromFileError(int error) {
  return static_cast<long>(HRESULT_FROM_WIN32(static_cast<DWORD>(error)));
}

long Fetch(const char* url, StagedFile& file, const Limits& limits) {
  const ComScope com;
  DownloadCallback callback(limits);
  const std::string& path = file.HandOver();
  HRESULT result;
  {
    const Watchdog watchdog(callback);
    result = URLDownloadToFileA(nullptr, url, path.c_str(), 0, &callback);
  }

  if (callback.TimedOut()) return kConnectionTimeout;
  const DWORD code = callback.ResponseCode();
  if (code != 0 && !DownloadCallback::IsSuccess(code)) return StatusFromHttpError(code);
  if (FAILED(result)) return static_cast<long>(result);
  // No reply at all (no status, not a byte): a server that closed without
  // answering, which the service may still report as a success.
  if (code == 0 && FileIsEmpty(path)) return kDownloadFailure;
  return kOk;
}

}  // namespace urldownload
