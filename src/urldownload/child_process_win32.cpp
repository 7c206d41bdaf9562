#include "urldownload/child_process_win32.h"

// after windows.h
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <utility>

#include "urldownload/url_download.h"

namespace urldownload {
namespace {

// Room in each pipe: a request, and the reports of many looks.
constexpr DWORD kPipeBytes = 64 * 1024;
// How long ending a child may take before the parent stops waiting for it.
constexpr DWORD kEndWaitMs = 10000;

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

// The full path of the program's own executable, however long.
std::wstring ProgramPath() {
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0) return {};
    if (length < program.size()) {
      program.resize(length);
      return program;
    }
    if (program.size() >= 32768) return {};
    program.resize(program.size() * 2);
  }
}

std::vector<std::wstring> EnvironmentEntries() {
  std::vector<std::wstring> entries;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      entries.emplace_back(entry);
    }
    FreeEnvironmentStringsW(strings);
  }
  return entries;
}

// An entry's name: up to its first "=" after the first character (the system's
// "=C:=C:\..." entries begin with one).
std::wstring_view NameOf(std::wstring_view entry) {
  const std::size_t equals = entry.find(L'=', 1);
  return entry.substr(0, equals);
}

int CompareNames(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE);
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

std::wstring EnvironmentBlockWith(std::vector<std::wstring> entries, const std::wstring& name,
                                  const std::wstring& value) {
  std::erase_if(entries, [&name](const std::wstring& entry) {
    return CompareNames(NameOf(entry), name) == CSTR_EQUAL;
  });
  entries.push_back(name + L"=" + value);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const std::wstring& a, const std::wstring& b) {
                     return CompareNames(NameOf(a), NameOf(b)) == CSTR_LESS_THAN;
                   });
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

bool ChildProcess::Start(const ChildRequest& request) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  OwnedHandle requestRead, requestWrite, reportRead, reportWrite;
  if (!CreatePipe(requestRead.Out(), requestWrite.Out(), &inheritable, kPipeBytes) ||
      !CreatePipe(reportRead.Out(), reportWrite.Out(), &inheritable, kPipeBytes) ||
      !SetHandleInformation(requestWrite.Get(), HANDLE_FLAG_INHERIT, 0) ||
      !SetHandleInformation(reportRead.Get(), HANDLE_FLAG_INHERIT, 0)) {
    return false;
  }
  const std::wstring program = ProgramPath();
  if (program.empty()) return false;
  std::wstring environment = EnvironmentBlockWith(
      EnvironmentEntries(), kChildVariable,
      std::to_wstring(reinterpret_cast<std::uintptr_t>(requestRead.Get())) + L"," +
          std::to_wstring(reinterpret_cast<std::uintptr_t>(reportWrite.Get())));
  const InheritOnly inherit(requestRead.Get(), reportWrite.Get());
  if (inherit.List() == nullptr) return false;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEOFFFEEDBACK;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.lpAttributeList = inherit.List();

  const auto create = [&](DWORD extraFlags, PROCESS_INFORMATION& info) {
    std::wstring commandLine = L"\"" + program + L"\"";
    return CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                              EXTENDED_STARTUPINFO_PRESENT | extraFlags,
                          environment.data(), nullptr, &startup.StartupInfo, &info) != FALSE;
  };
  const HANDLE job = ChildJob();
  PROCESS_INFORMATION info{};
  if (!create(0, info)) return false;
  if (job != nullptr && !AssignProcessToJobObject(job, info.hProcess)) {
    // The parent runs in a job of its own that the child cannot leave for ours (a
    // system before Windows 8, or a job with limits on its windows): a child started
    // outside the parent's job, where that job allows it, can join ours; else the
    // child runs without it and is still ended before the download returns.
    TerminateProcess(info.hProcess, 1);
    WaitForSingleObject(info.hProcess, kEndWaitMs);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    info = {};
    if (create(CREATE_BREAKAWAY_FROM_JOB, info)) {
      AssignProcessToJobObject(job, info.hProcess);
    } else if (!create(0, info)) {
      return false;
    }
  }
  process_ = info.hProcess;
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  reports_ = reportRead.Release();
  requestRead.Reset();
  reportWrite.Reset();
  // The pipe has room for the whole request: the write does not wait for the child.
  const std::string record = EncodeRecord(ChildReport::kRequest, EncodeRequest(request));
  DWORD written = 0;
  return record.size() < kPipeBytes &&
         WriteFile(requestWrite.Get(), record.data(), static_cast<DWORD>(record.size()), &written,
                   nullptr) &&
         written == record.size();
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

void ChildProcess::End() {
  if (process_ == nullptr) return;
  if (!WaitEnded(0)) TerminateProcess(process_, static_cast<UINT>(kConnectionTimeout));
  WaitEnded(kEndWaitMs);
}

ChildProcess::~ChildProcess() {
  End();
  if (process_ != nullptr) CloseHandle(process_);
  if (reports_ != nullptr) CloseHandle(reports_);
}

}  // namespace urldownload
