#include "urldownload/urlmon_callback.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "core/compare.h"
#include "urldownload/download_service.h"
#include "urldownload/url_download.h"

namespace urldownload {
namespace {

// Names reported at most (a redirect loop goes on until the parent's bound).
constexpr std::size_t kMaxNames = 64;

// The binding flags the callback asks for, given those the service passes in: the
// service's own, less those that allow an answer from the cache (offline, from the
// cache when the network fails, a conditional revalidation), plus those that make
// it ask the server every time and keep nothing in the cache, and those that keep
// it from showing any window of its own.
DWORD BindFlags(DWORD serviceFlags) {
  constexpr DWORD kFromCache =
      BINDF_OFFLINEOPERATION | BINDF_RESYNCHRONIZE | BINDF_GETFROMCACHE_IF_NET_FAIL;
  constexpr DWORD kFromServerOnly =
      BINDF_GETNEWESTVERSION | BINDF_NOWRITECACHE | BINDF_PRAGMA_NO_CACHE;
  // The download runs while the window is frozen: the service must open no window
  // of its own (credentials, a security zone's question), and fail instead.
  constexpr DWORD kNoWindow = BINDF_NO_UI | BINDF_SILENTOPERATION;
  return (serviceFlags & ~kFromCache) | kFromServerOnly | kNoWindow;
}

std::wstring_view Trimmed(std::wstring_view s) {
  while (!s.empty() && (s.front() == L' ' || s.front() == L'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == L' ' || s.back() == L'\t' || s.back() == L'\r')) {
    s.remove_suffix(1);
  }
  return s;
}

}  // namespace

long long DeclaredBodyLength(const std::wstring& headers) {
  constexpr long long kMaxDigits = 18;
  long long length = -1;
  std::wstring_view rest(headers);
  while (!rest.empty()) {
    const std::size_t end = rest.find(L'\n');
    const std::wstring_view line = rest.substr(0, end);
    rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
    const std::size_t colon = line.find(L':');
    if (colon == std::wstring_view::npos) continue;
    const std::wstring_view name = Trimmed(line.substr(0, colon));
    const std::wstring_view value = Trimmed(line.substr(colon + 1));
    if (EqualIgnoringCase(name, L"Transfer-Encoding")) return -1;
    if (EqualIgnoringCase(name, L"Content-Encoding") && !EqualIgnoringCase(value, L"identity"))
      return -1;
    if (!EqualIgnoringCase(name, L"Content-Length")) continue;
    if (value.empty() || value.size() > kMaxDigits ||
        value.find_first_not_of(L"0123456789") != std::wstring_view::npos) {
      return -1;
    }
    long long parsed = 0;
    for (const wchar_t digit : value) parsed = parsed * 10 + (digit - L'0');
    if (length >= 0 && parsed != length) return -1;  // two lengths that disagree
    length = parsed;
  }
  return length;
}

long DownloadStatus(HRESULT result, DWORD responseCode, long long declaredLength,
                    unsigned long long fileSize) {
  if (responseCode != 0 && (responseCode < 200 || responseCode >= 300)) {
    return StatusFromHttpError(static_cast<long>(responseCode));
  }
  if (result != S_OK) return static_cast<long>(result);
  // No reply at all (no status, not a byte): a server that closed without
  // answering.
  if (responseCode == 0 && fileSize == 0) return kDownloadFailure;
  // A body cut short of the length its reply declared (the connection closed early).
  if (declaredLength >= 0 && fileSize != static_cast<unsigned long long>(declaredLength)) {
    return kDownloadFailure;
  }
  return kOk;
}

DownloadCallback* DownloadCallback::Create(Report report) {
  return new DownloadCallback(std::move(report));
}

DownloadCallback::DownloadCallback(Report report) : report_(std::move(report)) {}

DWORD DownloadCallback::ResponseCode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return responseCode_;
}

long long DownloadCallback::DeclaredLength() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return declaredLength_;
}

STDMETHODIMP DownloadCallback::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IBindStatusCallback)) {
    *object = static_cast<IBindStatusCallback*>(this);
  } else if (IsEqualIID(riid, IID_IHttpNegotiate)) {
    *object = static_cast<IHttpNegotiate*>(this);
  } else if (IsEqualIID(riid, IID_IAuthenticate)) {
    *object = static_cast<IAuthenticate*>(this);
  } else if (IsEqualIID(riid, IID_IWindowForBindingUI)) {
    *object = static_cast<IWindowForBindingUI*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) DownloadCallback::AddRef() { return ++references_; }

STDMETHODIMP_(ULONG) DownloadCallback::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

void DownloadCallback::Step(ULONG statusCode, std::optional<ULONG> received, LPCWSTR name) {
  const bool named =
      statusCode == BINDSTATUS_CACHEFILENAMEAVAILABLE || statusCode == BINDSTATUS_REDIRECTING;
  if (named && name == nullptr) return;
  std::wstring kept;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = Clock::now();
    if (named) {
      if (names_.size() >= kMaxNames) return;
      for (const std::wstring& known : names_) {
        if (EqualIgnoringCase(known, name)) return;
      }
      names_.emplace_back(name);
      kept = names_.back();
    } else if (statusCode == lastStep_ && now - lastReport_ < kStepReportInterval &&
               (!received || *received - lastReceived_ < kProgressReportBytes)) {
      return;
    }
    lastStep_ = statusCode;
    lastReport_ = now;
    if (received) lastReceived_ = *received;
  }
  if (report_) report_(statusCode, received, kept);
}

STDMETHODIMP DownloadCallback::OnStartBinding(DWORD, IBinding*) {
  try {
    Step(0, std::nullopt, nullptr);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// No exception leaves a call of the service's: a name that cannot be kept fails the
// download as out of memory. The progress of the body's download steps is the bytes
// received so far (the service's documented meaning of it, relative to ulProgressMax,
// which is the body's length or 0 when unknown).
STDMETHODIMP DownloadCallback::OnProgress(ULONG progress, ULONG, ULONG statusCode, LPCWSTR text) {
  const bool body = statusCode == BINDSTATUS_BEGINDOWNLOADDATA ||
                    statusCode == BINDSTATUS_DOWNLOADINGDATA ||
                    statusCode == BINDSTATUS_ENDDOWNLOADDATA;
  try {
    Step(statusCode, body ? std::optional<ULONG>(progress) : std::nullopt, text);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

STDMETHODIMP DownloadCallback::OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) {
  try {
    Step(BINDSTATUS_DOWNLOADINGDATA, std::nullopt, nullptr);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// The binding information as the service expects it back (its size as the service
// set it, the rest empty: a plain GET), and the flags of BindFlags.
STDMETHODIMP DownloadCallback::GetBindInfo(DWORD* flags, BINDINFO* info) {
  if (flags == nullptr || info == nullptr) return E_INVALIDARG;
  const ULONG size = info->cbSize;
  if (size < offsetof(BINDINFO, dwBindVerb) + sizeof(info->dwBindVerb)) return E_INVALIDARG;
  std::memset(info, 0, size < sizeof(BINDINFO) ? size : sizeof(BINDINFO));
  info->cbSize = size;
  info->dwBindVerb = BINDVERB_GET;
  *flags = BindFlags(*flags);
  return S_OK;
}

STDMETHODIMP DownloadCallback::BeginningTransaction(LPCWSTR, LPCWSTR, DWORD,
                                                    LPWSTR* additionalHeaders) {
  if (additionalHeaders != nullptr) *additionalHeaders = nullptr;
  return S_OK;
}

STDMETHODIMP DownloadCallback::Authenticate(HWND* window, LPWSTR* userName, LPWSTR* password) {
  if (window == nullptr || userName == nullptr || password == nullptr) return E_INVALIDARG;
  *window = nullptr;
  *userName = nullptr;
  *password = nullptr;
  return E_ACCESSDENIED;
}

STDMETHODIMP DownloadCallback::GetWindow(REFGUID, HWND* window) {
  if (window == nullptr) return E_INVALIDARG;
  *window = nullptr;
  return S_FALSE;
}

// The final reply's status, after the redirects the service follows: anything but
// a success ends the download.
STDMETHODIMP DownloadCallback::OnResponse(DWORD code, LPCWSTR headers, LPCWSTR,
                                          LPWSTR* additionalHeaders) {
  if (additionalHeaders != nullptr) *additionalHeaders = nullptr;
  try {
    const long long declared = headers != nullptr ? DeclaredBodyLength(headers) : -1;
    std::lock_guard<std::mutex> lock(mutex_);
    responseCode_ = code;
    declaredLength_ = declared;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return code >= 200 && code < 300 ? S_OK : E_ABORT;
}

}  // namespace urldownload
