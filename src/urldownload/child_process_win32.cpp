#include "urldownload/child_process_win32.h"

// after windows.h
#include <psapi.h>
#include <shellapi.h>

#include <cstdint>
#include <cwchar>
#include <utility>
#include <vector>

#include "core/deadline.h"
#include "core/system.h"
#include "urldownload/url_download.h"

namespace urldownload {
namespace {

// Room in the report pipe: the reports of many looks.
constexpr DWORD kPipeBytes = 64 * 1024;

class OwnedHandle {
 public:
  OwnedHandle() = default;
  ~OwnedHandle() { Reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE Get() const { return h_; }
  HANDLE* Out() { return &h_; }
  HANDLE Release() { return std::exchange(h_, nullptr); }
  void Reset() {
    if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// The job that holds every child: closed with the parent (however it ends), it ends
// the children too, and a child with an unhandled fault ends at once instead of
// showing the system's fault box from a process without a window.
HANDLE ChildJob() {
  static const HANDLE job = [] {
    HANDLE created = CreateJobObjectW(nullptr, nullptr);
    if (created == nullptr) return created;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (!SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
      CloseHandle(created);
      return HANDLE{nullptr};
    }
    return created;
  }();
  return job;
}

// One argument, quoted so that CommandLineToArgvW reads it back as it is: a run of
// backslashes is doubled where a quote follows it, and a quote is escaped.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

std::wstring HandleText(HANDLE handle) {
  return std::to_wstring(reinterpret_cast<std::uintptr_t>(handle));
}

// The handle whose value text spells in decimal, or nullptr.
HANDLE HandleFromText(const std::wstring& text) {
  if (text.empty() || text.size() > 20 ||
      text.find_first_not_of(L"0123456789") != std::wstring::npos) {
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(
      static_cast<std::uintptr_t>(std::wcstoull(text.c_str(), nullptr, 10)));
}

// The list of the handles a child inherits: those given, and no other.
class InheritOnly {
 public:
  InheritOnly(HANDLE first, HANDLE second) : handles_{first, second} {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_,
                                   sizeof handles_, nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list);
      return;
    }
    list_ = list;
  }
  ~InheritOnly() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST List() const { return list_; }

 private:
  HANDLE handles_[2];
  std::vector<unsigned char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

std::wstring ChildCommandLine(const std::wstring& program, const ChildWork& work) {
  // The program's own name is read up to its closing quote, with no escapes; a
  // path holds no quote.
  return L"\"" + program + L"\" " + kChildMarker + L" " + HandleText(work.reports) + L" " +
         HandleText(work.parent) + L" " + Quoted(work.url) + L" " + Quoted(work.path);
}

ChildStart ReadChildCommandLine(const wchar_t* commandLine, ChildWork& work) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
  if (arguments == nullptr) return ChildStart::kNone;
  ChildStart start = ChildStart::kNone;
  if (count >= 2 && std::wcscmp(arguments[1], kChildMarker) == 0) {
    start = ChildStart::kBroken;
    if (count == 6) {
      work.reports = HandleFromText(arguments[2]);
      work.parent = HandleFromText(arguments[3]);
      work.url = arguments[4];
      work.path = arguments[5];
      if (work.reports != nullptr && work.parent != nullptr && !work.url.empty() &&
          !work.path.empty()) {
        start = ChildStart::kChild;
      }
    }
  }
  LocalFree(arguments);
  return start;
}

bool ChildProcess::Start(const std::wstring& url, const std::wstring& path,
                         Clock::time_point deadline) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  OwnedHandle reportRead, reportWrite, parent;
  if (!CreatePipe(reportRead.Out(), reportWrite.Out(), &inheritable, kPipeBytes) ||
      !SetHandleInformation(reportRead.Get(), HANDLE_FLAG_INHERIT, 0) ||
      !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), parent.Out(),
                       SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
    return false;
  }
  const std::wstring program = ReadProgramPathWide();
  if (program.empty()) return false;
  const InheritOnly inherit(reportWrite.Get(), parent.Get());
  if (inherit.List() == nullptr) return false;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEOFFFEEDBACK;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.lpAttributeList = inherit.List();
  std::wstring commandLine =
      ChildCommandLine(program, {reportWrite.Get(), parent.Get(), url, path});

  const auto create = [&](DWORD extraFlags, PROCESS_INFORMATION& info) {
    return CreateProcessW(
               program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
               CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | extraFlags,
               nullptr, nullptr, &startup.StartupInfo, &info) != FALSE;
  };
  const auto discard = [deadline](PROCESS_INFORMATION& info) {
    TerminateProcess(info.hProcess, static_cast<UINT>(kFail));
    WaitForSingleObject(info.hProcess, MillisecondsUntil(deadline));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    info = {};
  };
  const HANDLE job = ChildJob();
  PROCESS_INFORMATION info{};
  if (!create(0, info)) return false;
  if (job != nullptr && !AssignProcessToJobObject(job, info.hProcess)) {
    // The parent runs in a job of its own that the child cannot leave for ours (a
    // system before Windows 8, or a job with limits on its windows): a child started
    // outside the parent's job, where that job allows it, can join ours. Where it
    // cannot, the child starts again inside the parent's job, which at least holds
    // it; it ends itself when the parent ends (download_child_win32.cpp), and the
    // parent ends it before the download returns.
    discard(info);
    if (create(CREATE_BREAKAWAY_FROM_JOB, info) && !AssignProcessToJobObject(job, info.hProcess)) {
      discard(info);
    }
    if (info.hProcess == nullptr && !create(0, info)) return false;
  }
  // A child that cannot run ends now: the download fails at once rather than at the
  // end of the start allowance.
  if (ResumeThread(info.hThread) == static_cast<DWORD>(-1)) {
    discard(info);
    return false;
  }
  process_ = info.hProcess;
  CloseHandle(info.hThread);
  reports_ = reportRead.Release();
  return true;
}

void ChildProcess::ReadReports(RecordReader& reader) {
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(reports_, nullptr, 0, nullptr, &available, nullptr) || available == 0) {
      return;
    }
    std::string buffer(available, '\0');
    DWORD read = 0;
    if (!ReadFile(reports_, buffer.data(), available, &read, nullptr) || read == 0) return;
    reader.Append(buffer.data(), read);
  }
}

bool ChildProcess::WaitEnded(DWORD ms) const {
  return WaitForSingleObject(process_, ms) == WAIT_OBJECT_0;
}

long ChildProcess::ExitStatus() const {
  DWORD code = 0;
  if (!GetExitCodeProcess(process_, &code)) return kFail;
  if (code == 0) return kOk;
  const auto status = static_cast<long>(static_cast<std::int32_t>(code));
  return status < 0 ? status : kFail;
}

unsigned long long ChildProcess::PrivateMemory() const {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process_, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                            sizeof counters)) {
    return 0;
  }
  // Windows 7 and earlier report the commit charge only as PrivateUsage, wine only
  // as PagefileUsage (documented as the same figure).
  return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

bool ChildProcess::End(Clock::time_point endBy) {
  if (process_ == nullptr) return true;
  if (WaitEnded(0)) return true;
  TerminateProcess(process_, static_cast<UINT>(kConnectionTimeout));
  return WaitEnded(MillisecondsUntil(endBy));
}

ChildProcess::~ChildProcess() {
  if (process_ != nullptr) {
    TerminateProcess(process_, static_cast<UINT>(kConnectionTimeout));
    CloseHandle(process_);
  }
  if (reports_ != nullptr) CloseHandle(reports_);
}

}  // namespace urldownload
