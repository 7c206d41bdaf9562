// The download on Windows: the system's own URL download service, URLDownloadToFileA
// of urlmon, with the system's proxy, cache and security settings. A status
// callback reads the reply's status (the service itself reports success for an
// error page) and bounds the wait where the service lets it.

#include <urlmon.h>
#include <windows.h>

#include <chrono>

#include "urldownload/fetch.h"
#include "urldownload/staged_file.h"
#include "urldownload/url_download.h"

namespace urldownload {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kNoProgressLimit = std::chrono::seconds(kLowSpeedTimeSeconds);
constexpr auto kOverallLimit = std::chrono::seconds(120);
constexpr UINT kWatchIntervalMs = 1000;

// The bind status callback of one download. It lives on the caller's stack for the
// length of the call; the service's references to it end before the call returns.
class DownloadCallback final : public IBindStatusCallback, public IHttpNegotiate {
 public:
  DownloadCallback() : started_(Clock::now()), lastProgress_(started_) {}
  ~DownloadCallback() {
    if (binding_ != nullptr) binding_->Release();
  }

  // The HTTP status of the reply, 0 when the service reported none.
  DWORD ResponseCode() const { return responseCode_; }
  // True when the callback ended the download for lack of progress.
  bool TimedOut() const { return timedOut_; }

  // Called by a timer of the calling thread while the service waits: ends a download
  // that stalled or that runs too long.
  void Watch() {
    if (binding_ != nullptr && OutOfTime()) binding_->Abort();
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
    if (binding != nullptr) {
      binding->AddRef();
      if (binding_ != nullptr) binding_->Release();
      binding_ = binding;
    }
    return S_OK;
  }
  STDMETHODIMP GetPriority(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP OnLowResource(DWORD) override { return S_OK; }
  STDMETHODIMP OnProgress(ULONG progress, ULONG, ULONG, LPCWSTR) override {
    if (progress != lastProgressCount_) {
      lastProgressCount_ = progress;
      lastProgress_ = Clock::now();
    }
    return OutOfTime() ? E_ABORT : S_OK;
  }
  STDMETHODIMP OnStopBinding(HRESULT, LPCWSTR) override {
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
  bool OutOfTime() {
    const auto now = Clock::now();
    if (now - lastProgress_ > kNoProgressLimit || now - started_ > kOverallLimit) timedOut_ = true;
    return timedOut_;
  }

  ULONG references_ = 1;
  IBinding* binding_ = nullptr;
  DWORD responseCode_ = 0;
  ULONG lastProgressCount_ = 0;
  Clock::time_point started_;
  Clock::time_point lastProgress_;
  bool timedOut_ = false;
};

// The callback of the download running on this thread, for its timer.
thread_local DownloadCallback* t_current = nullptr;

void CALLBACK OnWatchTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (t_current != nullptr) t_current->Watch();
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

long Fetch(const char* url, StagedFile& file, const Limits& /*limits*/) {
  const ComScope com;
  DownloadCallback callback;
  // The service waits with a message loop on this thread: a thread timer lets the
  // callback end a download that the service would wait on for much longer.
  t_current = &callback;
  const UINT_PTR timer = SetTimer(nullptr, 0, kWatchIntervalMs, &OnWatchTimer);
  const HRESULT result = URLDownloadToFileA(nullptr, url, file.HandOver().c_str(), 0, &callback);
  if (timer != 0) KillTimer(nullptr, timer);
  t_current = nullptr;

  if (callback.TimedOut()) return kConnectionTimeout;
  const DWORD code = callback.ResponseCode();
  if (code != 0 && !DownloadCallback::IsSuccess(code)) return StatusFromHttpError(code);
  if (FAILED(result)) return static_cast<long>(result);
  return kOk;
}

}  // namespace urldownload
