#include "urldownload/urlmon_callback.h"

// after windows.h
#include <psapi.h>

#include <cstddef>
#include <cstring>
#include <cwctype>
#include <string_view>

#include "urldownload/memory_bound.h"

namespace urldownload {
namespace {

// How often an abort that did not end the download is asked for again.
constexpr auto kAbortRepeat = std::chrono::seconds(2);
// Redirect targets, and cache files, remembered at most (a redirect loop goes on
// until a bound).
constexpr std::size_t kMaxNames = 64;

// The process's private memory in bytes, its commit charge: committed, resident or
// not, what a flood takes from the address space and the commit limit even where
// the system trims the working set. Windows 7 and earlier report it only as
// PrivateUsage, wine only as PagefileUsage (documented as the same figure).
// 0 when it cannot be read.
unsigned long long PrivateMemoryBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(),
                            reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                            sizeof(counters))) {
    return 0;
  }
  return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

}  // namespace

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

namespace {

std::wstring_view Trimmed(std::wstring_view s) {
  while (!s.empty() && (s.front() == L' ' || s.front() == L'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == L' ' || s.back() == L'\t' || s.back() == L'\r')) {
    s.remove_suffix(1);
  }
  return s;
}

bool SameNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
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
    if (SameNoCase(name, L"Transfer-Encoding")) return -1;
    if (SameNoCase(name, L"Content-Encoding") && !SameNoCase(value, L"identity")) return -1;
    if (!SameNoCase(name, L"Content-Length")) continue;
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

DownloadCallback* DownloadCallback::Create(const Limits& limits, NameReport report) {
  return new DownloadCallback(limits, std::move(report));
}

DownloadCallback::DownloadCallback(const Limits& limits, NameReport report)
    : overallLimit_(std::chrono::milliseconds(limits.transferTimeoutMs)),
      noProgressLimit_(std::chrono::milliseconds(limits.noProgressMs)),
      report_(std::move(report)),
      memoryLimit_(limits.memoryGrowthBytes),
      started_(Clock::now()),
      lastProgress_(started_) {}

DownloadCallback::~DownloadCallback() {
  if (binding_ != nullptr) binding_->Release();
}

DWORD DownloadCallback::ResponseCode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return responseCode_;
}

bool DownloadCallback::TimedOut() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timedOut_;
}

bool DownloadCallback::OverMemory() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return overMemory_;
}

std::vector<std::wstring> DownloadCallback::RedirectTargets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return redirectTargets_;
}

std::vector<std::wstring> DownloadCallback::CacheFiles() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cacheFiles_;
}

long long DownloadCallback::DeclaredLength() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return declaredLength_;
}

void DownloadCallback::AbortHere(std::unique_lock<std::mutex>& lock) {
  if (abortedHere_ || binding_ == nullptr) return;
  abortedHere_ = true;
  IBinding* binding = binding_;
  binding->AddRef();
  lock.unlock();  // the abort may call OnStopBinding at once
  binding->Abort();
  binding->Release();
}

bool DownloadCallback::ProgressLocked(bool moved) {
  const auto now = Clock::now();
  if (moved) lastProgress_ = now;
  if (now - lastProgress_ > noProgressLimit_ || now - started_ > overallLimit_) timedOut_ = true;
  return timedOut_ || overMemory_;
}

bool DownloadCallback::Ending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timedOut_ || overMemory_;
}

// The memory is read here only, at the watchdog's pace: the service's own calls
// come far more often while a body streams in.
void DownloadCallback::Watch(unsigned long long bytesWritten) {
  const unsigned long long memory = PrivateMemoryBytes();
  IBinding* binding = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (binding_ == nullptr) return;
    if (!timedOut_ && MemoryGrewPastLimit(memoryAtStart_, memory, memoryLimit_)) {
      overMemory_ = true;
    }
    const bool moved = bytesWritten != lastBytesWritten_;
    lastBytesWritten_ = bytesWritten;
    if (!ProgressLocked(moved)) return;
    const auto now = Clock::now();
    if (lastAbort_ != Clock::time_point{} && now - lastAbort_ < kAbortRepeat) return;
    lastAbort_ = now;
    binding = binding_;
    binding->AddRef();
  }
  binding->Abort();
  binding->Release();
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

STDMETHODIMP DownloadCallback::OnStartBinding(DWORD, IBinding* binding) {
  const unsigned long long memory = PrivateMemoryBytes();
  std::lock_guard<std::mutex> lock(mutex_);
  // Until the service reports the request going out (it may never), the figure
  // when the binding starts.
  if (memoryAtStart_ == 0) memoryAtStart_ = memory;
  if (binding != nullptr) {
    binding->AddRef();
    if (binding_ != nullptr) binding_->Release();
    binding_ = binding;
  }
  return S_OK;
}

// Progress is a new byte count or a new step (connecting, sending, ...). Once the
// download is out of time every call answers E_ABORT, the documented way to cancel.
// The memory bound counts from the moment the request goes out: what the process
// took before (the service's own start) is no part of the reply.
// No exception leaves a call of the service's: a target or file name that cannot be
// kept fails the download as out of memory.
STDMETHODIMP DownloadCallback::OnProgress(ULONG progress, ULONG, ULONG statusCode, LPCWSTR text) {
  const unsigned long long memory =
      statusCode == BINDSTATUS_SENDINGREQUEST ? PrivateMemoryBytes() : 0;
  std::unique_lock<std::mutex> lock(mutex_);
  if (memory != 0 && !requestSent_) {
    memoryAtStart_ = memory;
    requestSent_ = true;
  }
  try {
    if (statusCode == BINDSTATUS_REDIRECTING && text != nullptr &&
        redirectTargets_.size() < kMaxNames) {
      redirectTargets_.emplace_back(text);
      if (report_) report_(statusCode, redirectTargets_.back());
    }
    if (statusCode == BINDSTATUS_CACHEFILENAMEAVAILABLE && text != nullptr) {
      AddCacheFileLocked(text);
    }
  } catch (...) {
    overMemory_ = true;
    ProgressLocked(false);
    AbortHere(lock);
    return E_OUTOFMEMORY;
  }
  const bool moved = progress != lastProgressCount_ || statusCode != lastStatusCode_;
  lastProgressCount_ = progress;
  lastStatusCode_ = statusCode;
  if (!ProgressLocked(moved)) return S_OK;
  AbortHere(lock);
  return E_ABORT;
}

void DownloadCallback::AddCacheFileLocked(const std::wstring& file) {
  if (cacheFiles_.size() >= kMaxNames) return;
  for (const std::wstring& known : cacheFiles_) {
    if (CompareStringOrdinal(known.c_str(), -1, file.c_str(), -1, TRUE) == CSTR_EQUAL) return;
  }
  cacheFiles_.push_back(file);
  if (report_) report_(BINDSTATUS_CACHEFILENAMEAVAILABLE, cacheFiles_.back());
}

bool DownloadCallback::NoteCacheFile(const std::wstring& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  try {
    AddCacheFileLocked(file);
    return true;
  } catch (...) {
    return false;
  }
}

STDMETHODIMP DownloadCallback::OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!ProgressLocked(true)) return S_OK;
  AbortHere(lock);
  return E_ABORT;
}

STDMETHODIMP DownloadCallback::OnStopBinding(HRESULT, LPCWSTR) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (binding_ != nullptr) {
    binding_->Release();
    binding_ = nullptr;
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
  std::lock_guard<std::mutex> lock(mutex_);
  responseCode_ = code;
  declaredLength_ = headers != nullptr ? DeclaredBodyLength(headers) : -1;
  return IsSuccess(code) ? S_OK : E_ABORT;
}

}  // namespace urldownload
