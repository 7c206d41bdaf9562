#pragma once

// A download's child process as its parent starts, hears and ends it, by Windows'
// rules for child processes: it gets its work on its command line, inherits the
// report pipe's end and a handle of its parent and no other handle, runs in a job
// that ends it with the parent and on an unhandled fault, and shows no window and no
// busy cursor.

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

#include "urldownload/child_messages.h"

namespace urldownload {

// The work of one child: the download and where it reports.
struct ChildWork {
  HANDLE reports = nullptr;  // the pipe the child writes its reports to
  HANDLE parent = nullptr;   // the parent process: the child ends when it does
  std::wstring url;
  std::wstring path;  // the staged file the service writes
};

// The command line that starts program as a download's child for work:
// "<program>" <kChildMarker> <report pipe> <parent> "<url>" "<path>", each argument
// as CommandLineToArgvW reads it back.
inline constexpr wchar_t kChildMarker[] = L"--urldownload-child";
std::wstring ChildCommandLine(const std::wstring& program, const ChildWork& work);

// What a start's command line makes of it: no child (the program itself, which takes
// no command line), or a child with its work, or a child's marker with a command line
// that is not the whole form. The handles are only read as values, not checked.
enum class ChildStart { kNone, kChild, kBroken };
ChildStart ReadChildCommandLine(const wchar_t* commandLine, ChildWork& work);

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  ChildProcess() = default;
  // Ends a child that still runs, without waiting for it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program's own executable as a download's child of url into path, by
  // deadline; false when that could not be done.
  bool Start(const std::wstring& url, const std::wstring& path, Clock::time_point deadline);
  // Appends what the child has reported so far to reader; never waits.
  void ReadReports(RecordReader& reader);
  // Waits up to ms for the child to end; true once it has.
  bool WaitEnded(DWORD ms) const;
  // The download's status from the exit code of the ended child: kOk for 0, the code
  // itself for a failure status (or the fault that ended the child), else kFail.
  long ExitStatus() const;
  // The child's private memory (its commit charge) in bytes; 0 when it cannot be read.
  unsigned long long PrivateMemory() const;
  // Ends the child if it still runs and waits until it is gone, at most until endBy;
  // true once it is gone.
  bool End(Clock::time_point endBy);

 private:
  HANDLE process_ = nullptr;
  HANDLE reports_ = nullptr;
};

}  // namespace urldownload
