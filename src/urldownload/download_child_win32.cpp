// The download's child process on Windows (download_child.h): the parent's side,
// Fetch, which starts the child, reads its reports, watches the free disk space and
// ends the child; and the child's side, which runs the download in its own process.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/path.h"
#include "urldownload/child_messages.h"
#include "urldownload/download_child.h"
#include "urldownload/platform.h"
#include "urldownload/staged_file.h"
#include "urldownload/url_download.h"
#include "urldownload/urlmon_cache.h"
#include "urldownload/urlmon_download.h"

namespace urldownload {
namespace {

// The environment variable that makes a start of the program a download's child:
// "<request pipe>,<report pipe>", the values of two inherited pipe handles. The
// child also needs the request on the first pipe to begin with this program's own
// marker (child_messages.cpp), so no stray variable makes a child.
constexpr wchar_t kChildVariable[] = L"P1_URLDOWNLOAD_CHILD_PIPES";

// How often the parent looks at the child's reports and at the free space: at a
// fast network's pace (tens of MiB a second) a few MiB between looks.
constexpr DWORD kLookIntervalMs = 50;
// The parent's own bound beyond the child's (which answers at the latest at the
// transfer bound plus the abort grace): for the child's start and its last report.
constexpr auto kChildAllowance = std::chrono::seconds(10);
// How long the parent waits for an ended child's process to be gone.
constexpr DWORD kEndWaitMs = 10000;
// The least room the parent keeps above a volume's reserve between two looks.
constexpr unsigned long long kLeastMargin = 4ull * 1024 * 1024;

std::atomic<bool> g_hookCalled{false};

// The job that holds every child: closed with the parent (however it ends), it ends
// the children too.
HANDLE ChildJob() {
  static const HANDLE job = [] {
    HANDLE created = CreateJobObjectW(nullptr, nullptr);
    if (created == nullptr) return created;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
      CloseHandle(created);
      return HANDLE{nullptr};
    }
    return created;
  }();
  return job;
}

bool WriteAllTo(HANDLE pipe, const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(pipe, data, static_cast<DWORD>(left), &written, nullptr) || written == 0) {
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE Get() const { return h_; }
  HANDLE* Out() { return &h_; }
  void Reset() {
    if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// The program's environment with the child's marker added, as a block for
// CreateProcessW.
std::wstring ChildEnvironment(const std::wstring& marker) {
  std::wstring block;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      if (std::wcsncmp(entry, kChildVariable, std::wcslen(kChildVariable)) == 0) continue;
      block += entry;
      block.push_back(L'\0');
    }
    FreeEnvironmentStringsW(strings);
  }
  block += kChildVariable;
  block += L'=';
  block += marker;
  block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// One child process, ended and waited for (within a bound) when the object goes.
class Child {
 public:
  // Starts the child with the request; false when it could not be started.
  bool Start(const ChildRequest& request) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle requestRead, reportWrite, requestWrite;
    if (!CreatePipe(requestRead.Out(), requestWrite.Out(), &inherit, 0) ||
        !CreatePipe(reports_.Out(), reportWrite.Out(), &inherit, 0) ||
        !SetHandleInformation(requestWrite.Get(), HANDLE_FLAG_INHERIT, 0) ||
        !SetHandleInformation(reports_.Get(), HANDLE_FLAG_INHERIT, 0)) {
      return false;
    }
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length =
          GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
      if (length == 0) return false;
      if (length < program.size()) {
        program.resize(length);
        break;
      }
      if (program.size() >= 32768) return false;
      program.resize(program.size() * 2);
    }
    std::wstring commandLine = L"\"" + program + L"\"";
    std::wstring environment = ChildEnvironment(
        std::to_wstring(reinterpret_cast<std::uintptr_t>(requestRead.Get())) + L"," +
        std::to_wstring(reinterpret_cast<std::uintptr_t>(reportWrite.Get())));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), nullptr, &startup, &info)) {
      return false;
    }
    *process_.Out() = info.hProcess;
    const Handle thread(info.hThread);
    // A parent already in a job that forbids nesting (older systems) cannot put the
    // child in one: the child is still ended before the download returns.
    if (const HANDLE job = ChildJob(); job != nullptr)
      AssignProcessToJobObject(job, process_.Get());
    ResumeThread(thread.Get());
    requestRead.Reset();
    reportWrite.Reset();
    return WriteAllTo(requestWrite.Get(), EncodeRecord('Q', EncodeRequest(request)));
  }

  // Reads what has arrived; false once the child's side is closed and all is read.
  bool ReadReports(RecordReader& reader) {
    for (;;) {
      DWORD available = 0;
      if (!PeekNamedPipe(reports_.Get(), nullptr, 0, nullptr, &available, nullptr)) return false;
      if (available == 0) return true;
      std::string buffer(available, '\0');
      DWORD read = 0;
      if (!ReadFile(reports_.Get(), buffer.data(), available, &read, nullptr)) return false;
      reader.Append(buffer.data(), read);
    }
  }

  // Waits up to ms for the child to end; true once it has.
  bool WaitEnded(DWORD ms) const {
    return WaitForSingleObject(process_.Get(), ms) == WAIT_OBJECT_0;
  }

  ~Child() {
    if (process_.Get() == nullptr) return;
    if (!WaitEnded(0)) TerminateProcess(process_.Get(), 1);
    WaitEnded(kEndWaitMs);
  }

 private:
  Handle process_;
  Handle reports_;
};

// Free space of the volume that holds path (a folder or a file on it, wide).
bool VolumeSpaceW(const std::wstring& folder, file_calls::VolumeSpace& space) {
  ULARGE_INTEGER available{}, total{};
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, &total, nullptr)) return false;
  space.available = available.QuadPart;
  space.total = total.QuadPart;
  return true;
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t end = path.find_last_of(L"\\/:");
  return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

// What the files of the download hold: the staged file and the cache files.
struct Written {
  unsigned long long staged = 0;
  unsigned long long cached = 0;
};

Written WrittenNow(const std::string& path, const std::vector<std::wstring>& cacheFiles) {
  Written written;
  written.staged = FileSize(path);
  for (const std::wstring& file : cacheFiles) written.cached += FileSize(file);
  return written;
}

// Whether the volumes the download writes to keep their reserve for another look's
// worth of writing (margin bytes). The service may write the download to its cache
// file first and copy it to the staged file at the end: the destination's volume
// must also have room for what the cache file holds beyond the staged file.
bool AllAboveReserve(const std::string& path, const std::vector<std::wstring>& cacheFiles,
                     const Written& written, unsigned long long margin) {
  const unsigned long long toCopy =
      written.cached > written.staged ? written.cached - written.staged : 0;
  file_calls::VolumeSpace space;
  if (file_calls::QueryVolumeSpace(std::string(SplitSystemPath(path).folder), space) == 0 &&
      !FitsAboveReserve(space.available, space.total, margin + toCopy)) {
    return false;
  }
  for (const std::wstring& file : cacheFiles) {
    if (VolumeSpaceW(FolderOf(file), space) &&
        !FitsAboveReserve(space.available, space.total, margin)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ServiceReady() { return g_hookCalled; }

long StatusFromFileError(int error) {
  return static_cast<long>(HRESULT_FROM_WIN32(static_cast<DWORD>(error)));
}

// The parent: the child runs the download; the parent reads its reports, stops it
// the moment a volume would fall below its reserve, ends it at the latest at its
// bound, and whatever the end removes what the service kept in its cache. The
// staged file is the caller's and goes with a failure.
long Fetch(const char* url, StagedFile& file, const Limits& limits) {
  const std::string path = file.HandOver();
  ChildRequest request;
  request.url = url;
  request.path = path;
  request.transferTimeoutMs = static_cast<std::uint32_t>(limits.transferTimeoutMs);
  request.noProgressMs = static_cast<std::uint32_t>(limits.noProgressMs);
  request.memoryGrowthBytes = limits.memoryGrowthBytes;

  std::vector<std::wstring> redirectTargets;
  std::vector<std::wstring> cacheFiles;
  std::optional<long> status;
  FILETIME started;
  GetSystemTimeAsFileTime(&started);
  {
    Child child;
    if (!child.Start(request)) return kFail;
    const auto giveUpAt = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(limits.transferTimeoutMs) +
                          std::chrono::milliseconds(kAbortGraceMs) + kChildAllowance;
    RecordReader reader;
    unsigned long long lastWritten = 0;
    while (!status) {
      const bool open = child.ReadReports(reader);
      char type = 0;
      std::string payload;
      while (!status && reader.Next(type, payload)) {
        switch (static_cast<ChildReport>(type)) {
          case ChildReport::kCacheFile:
            cacheFiles.push_back(DecodeWide(payload));
            break;
          case ChildReport::kRedirectTarget:
            redirectTargets.push_back(DecodeWide(payload));
            break;
          case ChildReport::kStatus:
            status = DecodeStatus(payload).value_or(kFail);
            break;
          default:
            status = kFail;
        }
      }
      if (status) break;
      if (!open || reader.Broken()) {
        status = kFail;  // the child ended without an answer
        break;
      }
      const Written now = WrittenNow(path, cacheFiles);
      const unsigned long long total = now.staged + now.cached;
      const unsigned long long growth = total > lastWritten ? total - lastWritten : 0;
      lastWritten = total;
      if (!AllAboveReserve(path, cacheFiles, now, growth > kLeastMargin ? growth : kLeastMargin)) {
        status = kMediumFull;
        break;
      }
      if (std::chrono::steady_clock::now() > giveUpAt) {
        status = kConnectionTimeout;
        break;
      }
      child.WaitEnded(kLookIntervalMs);
    }
  }  // the child is ended here, and its files are closed
  // Files the service wrote but named to nobody before the child ended.
  if (*status != kOk) {
    for (std::wstring& file : UnnamedCacheFiles(url, started, cacheFiles)) {
      cacheFiles.push_back(std::move(file));
    }
  }
  ForgetCachedCopies(url, redirectTargets, cacheFiles);
  return *status;
}

void RunDownloadChildIfAsked() {
  g_hookCalled = true;
  wchar_t marker[64];
  const DWORD length = GetEnvironmentVariableW(kChildVariable, marker, 64);
  if (length == 0 || length >= 64) return;
  SetEnvironmentVariableW(kChildVariable, nullptr);  // not for the child's own children
  wchar_t* rest = nullptr;
  const auto requestPipe = reinterpret_cast<HANDLE>(std::wcstoull(marker, &rest, 10));
  if (rest == nullptr || *rest != L',') return;
  const auto reportPipe = reinterpret_cast<HANDLE>(std::wcstoull(rest + 1, &rest, 10));
  if (rest == nullptr || *rest != L'\0') return;
  if (GetFileType(requestPipe) != FILE_TYPE_PIPE || GetFileType(reportPipe) != FILE_TYPE_PIPE) {
    return;
  }
  // A start with the marker and two pipes is a download's child: without a request
  // of this program's own (its parent is gone, or the pipes are someone else's) it
  // ends at once, with no window.
  RecordReader reader;
  char type = 0;
  std::string payload;
  while (!reader.Next(type, payload)) {
    char buffer[4096];
    DWORD read = 0;
    if (reader.Broken() || !ReadFile(requestPipe, buffer, sizeof buffer, &read, nullptr) ||
        read == 0) {
      TerminateProcess(GetCurrentProcess(), 1);
    }
    reader.Append(buffer, read);
  }
  const std::optional<ChildRequest> request = DecodeRequest(payload);
  if (type != 'Q' || !request) TerminateProcess(GetCurrentProcess(), 1);
  CloseHandle(requestPipe);

  // From here on this process is a download's child: it ends when the download does.
  Limits limits;
  limits.transferTimeoutMs = static_cast<long>(request->transferTimeoutMs);
  limits.noProgressMs = static_cast<long>(request->noProgressMs);
  limits.memoryGrowthBytes = request->memoryGrowthBytes;
  // The answer comes at the bound: the process ends right after it, and with it
  // whatever the service still does.
  const long status = DownloadHere(
      request->url, request->path, limits,
      [reportPipe](ULONG statusCode, const std::wstring& name) {
        const ChildReport kind = statusCode == BINDSTATUS_REDIRECTING ? ChildReport::kRedirectTarget
                                                                      : ChildReport::kCacheFile;
        WriteAllTo(reportPipe, EncodeRecord(static_cast<char>(kind), EncodeWide(name)));
      });
  WriteAllTo(reportPipe,
             EncodeRecord(static_cast<char>(ChildReport::kStatus), EncodeStatus(status)));
  // Nothing to flush: a download still running on its thread ends with the process.
  TerminateProcess(GetCurrentProcess(), 0);
}

}  // namespace urldownload
