#pragma once

// A download's child process as its parent starts, hears and ends it, by Windows'
// rules for child processes: it inherits the two pipe ends it needs and no other
// handle, runs in a job that ends it with the parent and on an unhandled fault, gets
// an environment block in the documented form, and shows no window and no busy
// cursor.

#include <windows.h>

#include <string>
#include <vector>

#include "urldownload/child_messages.h"

namespace urldownload {

// The environment variable that makes a start of the program a download's child:
// "<request pipe>,<report pipe>", the values of the two inherited pipe handles.
inline constexpr wchar_t kChildVariable[] = L"P1_URLDOWNLOAD_CHILD_PIPES";

// The environment block of entries ("name=value" each, as GetEnvironmentStringsW
// lists them) with name set to value, as CreateProcessW takes it: an entry of that
// name in any case replaced, the entries sorted by name without regard to case
// (the order Windows documents), each ending with a zero, and a zero at the end.
std::wstring EnvironmentBlockWith(std::vector<std::wstring> entries, const std::wstring& name,
                                  const std::wstring& value);

class ChildProcess {
 public:
  ChildProcess() = default;
  // Ends a child that still runs, and waits for it within a bound.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program's own executable as a download's child and hands it request;
  // false when that could not be done.
  bool Start(const ChildRequest& request);
  // Appends what the child has reported so far to reader; never waits.
  void ReadReports(RecordReader& reader);
  // Waits up to ms for the child to end; true once it has.
  bool WaitEnded(DWORD ms) const;
  // The download's status from the exit code of the ended child: kOk for 0, the code
  // itself for a failure status (or the fault that ended the child), else kFail.
  long ExitStatus() const;
  // The child's private memory (its commit charge) in bytes; 0 when it cannot be read.
  unsigned long long PrivateMemory() const;
  // Ends the child if it still runs and waits until it is gone, within a bound.
  void End();

 private:
  HANDLE process_ = nullptr;
  HANDLE reports_ = nullptr;
};

}  // namespace urldownload
