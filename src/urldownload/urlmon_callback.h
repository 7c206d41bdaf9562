#pragma once

// The bind status callback that a download's child process hands to the system's
// URL download service (download_child_win32.cpp): it reports what the service does,
// keeps the final reply's status and declared length, asks the service to fetch from
// the server every time and keep nothing in its cache, and lets it show no window and
// ask for no credentials. It has no bound of its own: the parent watches the download
// and ends the child.

#include <urlmon.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace urldownload {

// From a reply's header block (CR LF separated lines, as the service hands it on):
// the value of its Content-Length when the body's bytes are the file's bytes (no
// Transfer-Encoding, no Content-Encoding but identity), else -1.
long long DeclaredBodyLength(const std::wstring& headers);

// The download's status from what the service returned and what the callback saw:
// the final reply's status (0 when none came), the length it declared (-1 for none)
// and the size of the file the service wrote. The service may report success for
// an error page, for a connection closed before any reply, and for a body cut
// short: each of those is a failure.
long DownloadStatus(HRESULT result, DWORD responseCode, long long declaredLength,
                    unsigned long long fileSize);

// One download's callback. It lives on the heap and ends with its last Release;
// the service may call it from any of its threads in the multithreaded apartment,
// so what it keeps is guarded, and it reports with no lock held.
class DownloadCallback final : public IBindStatusCallback,
                               public IHttpNegotiate,
                               public IAuthenticate,
                               public IWindowForBindingUI {
 public:
  // Told of the service's steps (statusCode a BINDSTATUS value, name empty; data
  // arriving counts as BINDSTATUS_DOWNLOADINGDATA) at most every kStepReportInterval
  // while the step stays the same, and of every cache file
  // (BINDSTATUS_CACHEFILENAMEAVAILABLE) and redirect target (BINDSTATUS_REDIRECTING)
  // once, with its name. A step of the body's download that the service reports
  // with its count of the bytes received so far (its progress, 32 bits that wrap at
  // 4 GiB) carries it in `received`, and comes again as soon as the count has grown
  // by kProgressReportBytes, however soon.
  using Report =
      std::function<void(ULONG statusCode, std::optional<ULONG> received, std::wstring_view name)>;
  static constexpr std::chrono::milliseconds kStepReportInterval{100};
  static constexpr ULONG kProgressReportBytes = 1024 * 1024;

  // A new callback with one reference, the caller's.
  static DownloadCallback* Create(Report report);

  // The HTTP status of the final reply, 0 when the service reported none.
  DWORD ResponseCode() const;
  // The body length the final reply declared, or -1 when it declared none the
  // file can be held to (no Content-Length, or a transfer or content coding).
  long long DeclaredLength() const;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IBindStatusCallback
  STDMETHODIMP OnStartBinding(DWORD, IBinding*) override;
  STDMETHODIMP GetPriority(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP OnLowResource(DWORD) override { return S_OK; }
  STDMETHODIMP OnProgress(ULONG progress, ULONG, ULONG statusCode, LPCWSTR text) override;
  STDMETHODIMP OnStopBinding(HRESULT, LPCWSTR) override { return S_OK; }
  STDMETHODIMP GetBindInfo(DWORD* flags, BINDINFO* info) override;
  STDMETHODIMP OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override;
  STDMETHODIMP OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

  // IHttpNegotiate
  STDMETHODIMP BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additionalHeaders) override;
  STDMETHODIMP OnResponse(DWORD code, LPCWSTR, LPCWSTR, LPWSTR* additionalHeaders) override;

  // IAuthenticate: no credentials and no window to ask for them; a server or proxy
  // that asks for them fails the download. The service asks only for credentials it
  // does not have: its own logon with the user's account to a server or proxy that
  // offers NTLM or Negotiate comes first and goes on untouched. E_ACCESSDENIED, not
  // S_OK: S_OK says that credentials were given, and without them the service may
  // ask the user itself.
  STDMETHODIMP Authenticate(HWND* window, LPWSTR* userName, LPWSTR* password) override;

  // IWindowForBindingUI: no window for the service's questions.
  STDMETHODIMP GetWindow(REFGUID, HWND* window) override;

 private:
  using Clock = std::chrono::steady_clock;

  explicit DownloadCallback(Report report);
  // Reports the step statusCode (with a name for a cache file or a redirect, the
  // bytes received for the body's download) unless it is a repeat within
  // kStepReportInterval and kProgressReportBytes, or a name already reported.
  void Step(ULONG statusCode, std::optional<ULONG> received, LPCWSTR name);

  std::atomic<ULONG> references_{1};
  const Report report_;
  mutable std::mutex mutex_;  // guards everything below
  DWORD responseCode_ = 0;
  long long declaredLength_ = -1;
  ULONG lastStep_ = 0;
  ULONG lastReceived_ = 0;
  Clock::time_point lastReport_{};
  std::vector<std::wstring> names_;  // the cache files and redirect targets reported
};

}  // namespace urldownload
