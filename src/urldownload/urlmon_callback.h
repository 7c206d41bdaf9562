#pragma once

// The bind status callback that the Windows download hands to the system's URL
// download service (url_download_urlmon.cpp). Apart so that tests can call it as
// the service does.

#include <urlmon.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "urldownload/url_download.h"

namespace urldownload {

// The binding flags the callback asks for, given those the service passes in: the
// service's own, less those that allow an answer from the cache (offline, from the
// cache when the network fails, a conditional revalidation), plus those that make
// it ask the server every time and keep nothing in the cache, and those that keep
// it from showing any window of its own.
DWORD BindFlags(DWORD serviceFlags);

// From a reply's header block (CR LF separated lines, as the service hands it on):
// the value of its Content-Length when the body's bytes are the file's bytes (no
// Transfer-Encoding, no Content-Encoding but identity), else -1.
long long DeclaredBodyLength(const std::wstring& headers);

// One download's callback. It lives on the heap and ends with its last Release;
// the service may call it from any of its threads in the multithreaded apartment,
// and the watchdog thread calls Watch, so everything it keeps is guarded.
class DownloadCallback final : public IBindStatusCallback,
                               public IHttpNegotiate,
                               public IAuthenticate,
                               public IWindowForBindingUI {
 public:
  // Told of every cache file and redirect target as the service reports it.
  using NameReport = std::function<void(ULONG statusCode, const std::wstring& name)>;

  // A new callback with one reference, the caller's.
  static DownloadCallback* Create(const Limits& limits, NameReport report = {});

  // The HTTP status of the final reply, 0 when the service reported none.
  DWORD ResponseCode() const;
  // True when the download was ended for lack of progress or for running too long.
  bool TimedOut() const;
  // True when the download was ended because the process's memory grew past the
  // bound while it ran.
  bool OverMemory() const;
  // The targets of the redirects the service reported, as it reported them.
  std::vector<std::wstring> RedirectTargets() const;
  // The files in the user's cache that the service reported writing the download to,
  // and those noted by NoteCacheFile.
  std::vector<std::wstring> CacheFiles() const;
  // Adds a file that the service writes the download to although it has not named it
  // (yet); it is reported like one the service names. False when it cannot be kept.
  bool NoteCacheFile(const std::wstring& file);
  // The body length the final reply declared, or -1 when it declared none the
  // file can be held to (no Content-Length, or a transfer or content coding).
  long long DeclaredLength() const;

  // Called by the watchdog thread while the service waits: aborts a download that
  // made no progress for too long, that runs too long in all, or while the
  // process's memory has grown past the bound since the request went out. (The service calls
  // the callback only when something happens, so a silent server would otherwise
  // never give it the chance.) bytesWritten is what the files the service writes
  // hold now: a change is progress too, as the service may write on for long
  // without calling back. The abort is repeated every few seconds for as long as
  // the download goes on.
  void Watch(unsigned long long bytesWritten);
  // True once the download has been told to end (out of time or over the memory
  // bound).
  bool Ending() const;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IBindStatusCallback
  STDMETHODIMP OnStartBinding(DWORD, IBinding* binding) override;
  STDMETHODIMP GetPriority(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP OnLowResource(DWORD) override { return S_OK; }
  STDMETHODIMP OnProgress(ULONG progress, ULONG, ULONG statusCode, LPCWSTR text) override;
  STDMETHODIMP OnStopBinding(HRESULT, LPCWSTR) override;
  STDMETHODIMP GetBindInfo(DWORD* flags, BINDINFO* info) override;
  STDMETHODIMP OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override;
  STDMETHODIMP OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

  // IHttpNegotiate
  STDMETHODIMP BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additionalHeaders) override;
  STDMETHODIMP OnResponse(DWORD code, LPCWSTR, LPCWSTR, LPWSTR* additionalHeaders) override;

  // IAuthenticate: no credentials and no window to ask for them; a server or proxy
  // that asks for them fails the download.
  STDMETHODIMP Authenticate(HWND* window, LPWSTR* userName, LPWSTR* password) override;

  // IWindowForBindingUI: no window for the service's questions.
  STDMETHODIMP GetWindow(REFGUID, HWND* window) override;

  static bool IsSuccess(DWORD code) { return code >= 200 && code < 300; }

 private:
  using Clock = std::chrono::steady_clock;

  DownloadCallback(const Limits& limits, NameReport report);
  ~DownloadCallback();
  // Notes progress now and tells whether the download must end (out of time or
  // over the memory bound).
  bool ProgressLocked(bool moved);
  // Aborts the binding from the service's own thread, once: under wine an abort
  // from the watchdog's thread does not end a download that keeps receiving.
  void AbortHere(std::unique_lock<std::mutex>& lock);
  // Keeps and reports a cache file not yet known; may throw.
  void AddCacheFileLocked(const std::wstring& file);

  std::atomic<ULONG> references_{1};
  const Clock::duration overallLimit_;
  const Clock::duration noProgressLimit_;
  const NameReport report_;
  const unsigned long long memoryLimit_;
  mutable std::mutex mutex_;  // guards everything below
  // The memory when the request went out (or, until then, when the binding
  // started); 0 before.
  unsigned long long memoryAtStart_ = 0;
  bool requestSent_ = false;
  IBinding* binding_ = nullptr;
  DWORD responseCode_ = 0;
  ULONG lastProgressCount_ = 0;
  ULONG lastStatusCode_ = 0;
  unsigned long long lastBytesWritten_ = 0;
  Clock::time_point started_;
  Clock::time_point lastProgress_;
  Clock::time_point lastAbort_{};
  bool timedOut_ = false;
  bool overMemory_ = false;
  bool abortedHere_ = false;
  long long declaredLength_ = -1;
  std::vector<std::wstring> redirectTargets_;
  std::vector<std::wstring> cacheFiles_;
};

}  // namespace urldownload
