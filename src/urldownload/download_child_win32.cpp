// The Windows download, the child's side (download_child.h): one call of the
// system's URL download service on the main thread, its steps reported to the
// parent, and the download's status as the exit code. The child has no bound of its
// own: the parent watches it and ends it, and it ends itself when the parent ends.

#include <urlmon.h>
#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "core/codepage.h"
#include "urldownload/child_messages.h"
#include "urldownload/child_process_win32.h"
#include "urldownload/download_child.h"
#include "urldownload/download_service.h"
#include "urldownload/file_calls.h"
#include "urldownload/url_download.h"
#include "urldownload/urlmon_callback.h"

namespace urldownload {
namespace {

bool g_hookCalled = false;

// Ends the child at once with status as its exit code: nothing to flush, and
// whatever the service still does ends with the process.
[[noreturn]] void EndChild(long status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(1);  // not reached
}

LONG WINAPI EndOnFault(EXCEPTION_POINTERS* fault) {
  EndChild(fault != nullptr && fault->ExceptionRecord != nullptr
               ? static_cast<long>(fault->ExceptionRecord->ExceptionCode)
               : kFail);
}

void EndOnAbort(int) { EndChild(kFail); }

// A fault in the child ends it with a failure status: no box of the system's or of
// the C runtime's from a process without a window. The runtime's abort() and its
// error messages show a box in a program with windows unless told to write to the
// (absent) console; abort() then raises SIGABRT, which ends the child as a failure.
void NoFaultBoxes() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnFault);
  std::set_terminate([] { EndChild(kFail); });
  _set_error_mode(_OUT_TO_STDERR);
  // Not in every version of the system's C runtime: where it is, no abort message.
  using SetAbortBehavior = unsigned int(__cdecl*)(unsigned int, unsigned int);
  if (const HMODULE runtime = GetModuleHandleW(L"msvcrt.dll")) {
    if (const auto set = reinterpret_cast<SetAbortBehavior>(
            reinterpret_cast<void*>(GetProcAddress(runtime, "_set_abort_behavior")))) {
      constexpr unsigned int kWriteAbortMessage = 1, kCallReportFault = 2;
      set(0, kWriteAbortMessage | kCallReportFault);
    }
  }
  std::signal(SIGABRT, EndOnAbort);
}

// Ends the child when the parent ends, however it ends: a child outside the
// program's job would otherwise notice only at its next report, and a stalled
// connection reports nothing.
DWORD WINAPI EndWithParent(void* parent) {
  WaitForSingleObject(static_cast<HANDLE>(parent), INFINITE);
  EndChild(kFail);
}

// Whether work's handles are a pipe and a running process, as the parent's are.
bool HandlesUsable(const ChildWork& work) {
  if (GetFileType(work.reports) != FILE_TYPE_PIPE || GetProcessId(work.parent) == 0) return false;
  // Not for any process this one may start.
  SetHandleInformation(work.reports, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(work.parent, HANDLE_FLAG_INHERIT, 0);
  return true;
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

long Download(const ChildWork& work, const ReportPipe& reports) {
  const MultithreadedApartment apartment;
  if (FAILED(apartment.Result())) return apartment.Result();
  DownloadCallback* callback = DownloadCallback::Create(
      [&reports](ULONG statusCode, std::optional<ULONG> received, std::wstring_view name) {
        if (statusCode == BINDSTATUS_CACHEFILENAMEAVAILABLE) {
          reports.Write(EncodeRecord(ChildReport::kCacheFile, EncodeWide(name)));
        } else if (statusCode == BINDSTATUS_REDIRECTING) {
          reports.Write(EncodeRecord(ChildReport::kRedirectTarget, EncodeWide(name)));
        } else {
          reports.Write(EncodeRecord(ChildReport::kProgress, EncodeU32(statusCode)));
          if (received) reports.Write(EncodeRecord(ChildReport::kReceived, EncodeU32(*received)));
        }
      });
  // The URL and the path in the ANSI code page where it spells them exactly, as the
  // program holds them; a path it cannot spell (a folder of the program's that the
  // code page has no letters for) goes to the service as it is.
  const std::string url = WideToAnsiExactly(work.url);
  const std::string path = WideToAnsiExactly(work.path);
  const HRESULT result =
      !url.empty() && !path.empty()
          ? URLDownloadToFileA(nullptr, url.c_str(), path.c_str(), 0, callback)
          : URLDownloadToFileW(nullptr, work.url.c_str(), work.path.c_str(), 0, callback);
  const long status = DownloadStatus(result, callback->ResponseCode(), callback->DeclaredLength(),
                                     FileSize(work.path));
  callback->Release();
  return status;
}

}  // namespace

bool ServiceReady() { return g_hookCalled; }

void RunDownloadChildIfAsked(void (*beforeDownload)()) {
  g_hookCalled = true;
  ChildWork work;
  const ChildStart start = ReadChildCommandLine(GetCommandLineW(), work);
  if (start == ChildStart::kNone) return;
  // From here on this process is a download's child: it ends when the download
  // does, and ends at once, with no window, when it cannot be one.
  NoFaultBoxes();
  if (start != ChildStart::kChild || !HandlesUsable(work)) EndChild(kFail);
  const HANDLE watcher = CreateThread(nullptr, 0, EndWithParent, work.parent, 0, nullptr);
  if (watcher == nullptr) EndChild(kFail);
  CloseHandle(watcher);

  if (beforeDownload != nullptr) beforeDownload();
  const ReportPipe reports(work.reports);
  long status = kFail;
  try {
    status = Download(work, reports);
  } catch (...) {
    status = kOutOfMemory;
  }
  EndChild(status);
}

}  // namespace urldownload
