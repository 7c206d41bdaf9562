// The Windows download, the child's side (download_child.h): one call of the
// system's URL download service on the main thread, its steps reported to the
// parent, and the download's status as the exit code. The child has no bound of its
// own: the parent watches it and ends it.

#include <urlmon.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <optional>
#include <string>

#include "urldownload/child_messages.h"
#include "urldownload/child_process_win32.h"
#include "urldownload/download_child.h"
#include "urldownload/download_service.h"
#include "urldownload/file_calls.h"
#include "urldownload/url_download.h"
#include "urldownload/urlmon_callback.h"

namespace urldownload {
namespace {

// How long a child waits for its parent's request.
constexpr auto kRequestWait = std::chrono::seconds(10);

std::atomic<bool> g_hookCalled{false};

// Ends the child at once with status as its exit code: nothing to flush, and
// whatever the service still does ends with the process.
[[noreturn]] void EndChild(long status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  std::abort();  // not reached
}

LONG WINAPI EndOnFault(EXCEPTION_POINTERS* fault) {
  EndChild(fault != nullptr && fault->ExceptionRecord != nullptr
               ? static_cast<long>(fault->ExceptionRecord->ExceptionCode)
               : kFail);
}

// A fault in the child ends it with a failure status: no box of the system's or of
// the C runtime's from a process without a window.
void NoFaultBoxes() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnFault);
  std::set_terminate([] { EndChild(kFail); });
}

// The pipe handle named by text, or nullptr.
HANDLE PipeNamed(const std::wstring& text) {
  if (text.empty() || text.size() > 20 ||
      text.find_first_not_of(L"0123456789") != std::wstring::npos) {
    return nullptr;
  }
  const auto handle = reinterpret_cast<HANDLE>(
      static_cast<std::uintptr_t>(std::wcstoull(text.c_str(), nullptr, 10)));
  if (handle == nullptr || GetFileType(handle) != FILE_TYPE_PIPE) return nullptr;
  // Not for any process this one may start.
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
  return handle;
}

// The parent's request from pipe, waiting at most kRequestWait for it.
std::optional<ChildRequest> ReadRequest(HANDLE pipe) {
  const auto giveUpAt = std::chrono::steady_clock::now() + kRequestWait;
  RecordReader reader;
  ChildReport type{};
  std::string payload;
  while (!reader.Next(type, payload)) {
    DWORD available = 0;
    if (reader.Broken() || !PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) ||
        std::chrono::steady_clock::now() > giveUpAt) {
      return std::nullopt;
    }
    if (available == 0) {
      Sleep(10);
      continue;
    }
    char buffer[4096];
    DWORD read = 0;
    if (!ReadFile(pipe, buffer, available < sizeof buffer ? available : sizeof buffer, &read,
                  nullptr)) {
      return std::nullopt;
    }
    reader.Append(buffer, read);
  }
  if (type != ChildReport::kRequest) return std::nullopt;
  return DecodeRequest(payload);
}

// Writes the records to the parent, each in one write: the system keeps the bytes of
// one write together, so the service's threads need no lock of the child's to
// report, and a parent that stops reading holds up only the thread that reports. A
// parent that is gone ends the child.
class ReportPipe {
 public:
  explicit ReportPipe(HANDLE pipe) : pipe_(pipe) {}
  void Write(const std::string& record) const {
    DWORD written = 0;
    if (!WriteFile(pipe_, record.data(), static_cast<DWORD>(record.size()), &written, nullptr) ||
        written != record.size()) {
      EndChild(kFail);
    }
  }

 private:
  const HANDLE pipe_;
};

// COM in the multithreaded apartment for this thread while the object lives: the
// service may call the callback from its own threads.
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

long Download(const ChildRequest& request, const ReportPipe& reports) {
  const MultithreadedApartment apartment;
  if (FAILED(apartment.Result())) return apartment.Result();
  DownloadCallback* callback =
      DownloadCallback::Create([&reports](ULONG statusCode, std::wstring_view name) {
        if (statusCode == BINDSTATUS_CACHEFILENAMEAVAILABLE) {
          reports.Write(EncodeRecord(ChildReport::kCacheFile, EncodeWide(name)));
        } else if (statusCode == BINDSTATUS_REDIRECTING) {
          reports.Write(EncodeRecord(ChildReport::kRedirectTarget, EncodeWide(name)));
        } else {
          reports.Write(EncodeRecord(ChildReport::kProgress, EncodeU32(statusCode)));
        }
      });
  const HRESULT result =
      URLDownloadToFileA(nullptr, request.url.c_str(), request.path.c_str(), 0, callback);
  const long status = DownloadStatus(result, callback->ResponseCode(), callback->DeclaredLength(),
                                     FileSize(Widened(request.path)));
  callback->Release();
  return status;
}

}  // namespace

bool ServiceReady() { return g_hookCalled; }

void RunDownloadChildIfAsked(void (*beforeDownload)()) {
  g_hookCalled = true;
  wchar_t marker[64];
  SetLastError(ERROR_SUCCESS);  // a variable with an empty value leaves it alone
  const DWORD length = GetEnvironmentVariableW(kChildVariable, marker, 64);
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return;
  // From here on this process is a download's child: it ends when the download
  // does, and ends at once, with no window, when it cannot be one.
  NoFaultBoxes();
  SetEnvironmentVariableW(kChildVariable, nullptr);  // not for the child's own children
  if (length == 0 || length >= 64) EndChild(kFail);
  const std::wstring pipes(marker, length);
  const std::size_t comma = pipes.find(L',');
  if (comma == std::wstring::npos) EndChild(kFail);
  const HANDLE requestPipe = PipeNamed(pipes.substr(0, comma));
  const HANDLE reportPipe = PipeNamed(pipes.substr(comma + 1));
  if (requestPipe == nullptr || reportPipe == nullptr) EndChild(kFail);
  // A request of this program's own, or the end: its parent is gone, or the pipes
  // are someone else's.
  const std::optional<ChildRequest> request = ReadRequest(requestPipe);
  CloseHandle(requestPipe);
  if (!request) EndChild(kFail);

  if (beforeDownload != nullptr) beforeDownload();
  const ReportPipe reports(reportPipe);
  long status = kFail;
  try {
    status = Download(*request, reports);
  } catch (...) {
    status = kOutOfMemory;
  }
  EndChild(status);
}

}  // namespace urldownload
