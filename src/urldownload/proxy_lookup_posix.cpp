#include "urldownload/proxy_lookup_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "core/deadline.h"
#include "core/path.h"
#include "core/system.h"
#include "urldownload/proxy_answers.h"
#include "urldownload/proxy_lookup_status.h"

extern char** environ;

namespace urldownload {

namespace {

// More than any list of proxies: a longer report is no report.
constexpr std::size_t kMaxReportBytes = 64 * 1024;

// How long an ended helper may take to be reaped before the program goes on without it.
constexpr auto kReapGrace = std::chrono::milliseconds(500);

// The variables that name the desktop session a resolver reads the settings of, and the
// system-wide settings it reads without one.
constexpr const char* kDesktopVariables[] = {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
                                             "DESKTOP_SESSION",     "GNOME_DESKTOP_SESSION_ID",
                                             "KDE_FULL_SESSION",    "KDE_SESSION_VERSION"};
constexpr const char* kSystemSettingsFiles[] = {"/etc/sysconfig/proxy", "/.flatpak-info"};

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// What the look-ups of this run have learnt.
struct LookupState {
  std::mutex mutex;
  // The helper said the system has no resolver, or could not be started.
  bool noResolver = false;
  // Ended helpers that were not reaped in time.
  std::vector<pid_t> unreaped;
};

LookupState& State() {
  static LookupState state;
  return state;
}

bool NoResolver() {
  std::lock_guard lock(State().mutex);
  return State().noResolver;
}

void LearnNoResolver() {
  std::lock_guard lock(State().mutex);
  State().noResolver = true;
}

bool DesktopSettingsMayApply() {
  for (const char* name : kDesktopVariables) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  for (const char* file : kSystemSettingsFiles) {
    if (access(file, F_OK) == 0) return true;
  }
  return false;
}

// The helper beside the program's executable; empty when the system does not say
// where that is.
std::string HelperPath() {
  const std::string program = ReadProgramPath();
  const std::string_view folder = SplitSystemPath(program).folder;
  if (folder.empty()) return {};
  return std::string(folder) + kProxyLookupProgram;
}

// Starts the helper for url in a process group of its own, its standard output the
// pipe's writing end, its input empty and its standard error the program's. The
// process, or 0 with error set when it could not be started.
pid_t StartHelper(const std::string& program, const char* url, int reportFd, int& error) {
  std::string name = kProxyLookupProgram;
  std::string argument = url;
  char* argv[] = {name.data(), argument.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  error = posix_spawn_file_actions_init(&actions);
  if (error != 0) return 0;
  error = posix_spawnattr_init(&attributes);
  if (error != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return 0;
  }
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  pid_t pid = 0;
  const bool ready =
      posix_spawn_file_actions_adddup2(&actions, reportFd, STDOUT_FILENO) == 0 &&
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
      // Nothing else of the program's (its display connection, files, sockets).
      posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0 &&
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                POSIX_SPAWN_SETSIGDEF) == 0 &&
      posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
      posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
      posix_spawnattr_setsigdefault(&attributes, &all) == 0;
  error = ready ? posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ) : ENOMEM;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error == 0 ? pid : 0;
}

enum class Reading { kComplete, kEnded, kDeadline };

// Reads the helper's report until it is complete, the helper has closed the pipe or
// the deadline has come.
Reading ReadReport(int fd, std::chrono::steady_clock::time_point deadline, std::string& report) {
  char buffer[4096];
  while (true) {
    const int left = MillisecondsUntil(deadline);
    if (left == 0) return Reading::kDeadline;
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, left);
    if (ready < 0 && errno != EINTR) return Reading::kEnded;
    if (ready <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Reading::kEnded;
    report.append(buffer, static_cast<std::size_t>(n));
    if (report.size() > kMaxReportBytes) return Reading::kEnded;
    if (DecodeAnswers(report)) return Reading::kComplete;
  }
}

// Reaps the helpers of earlier look-ups that had not ended in time, where they have now.
void ReapEarlierHelpers() {
  std::lock_guard lock(State().mutex);
  std::vector<pid_t>& unreaped = State().unreaped;
  std::erase_if(unreaped, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// The killed helper's wait status once it is reaped, waiting for that until limit at
// most; nullopt when it was not reaped by then (it is reaped later).
std::optional<int> Reap(pid_t pid, std::chrono::steady_clock::time_point limit) {
  while (true) {
    int status = 0;
    const pid_t reaped = waitpid(pid, &status, WNOHANG);
    if (reaped == pid) return status;
    if (reaped < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= limit) {
      std::lock_guard lock(State().mutex);
      State().unreaped.push_back(pid);
      return std::nullopt;
    }
    if (reaped == 0) poll(nullptr, 0, 1);
  }
}

}  // namespace

std::optional<std::vector<std::string>> LookUpProxies(
    const char* url, std::chrono::steady_clock::time_point deadline) {
  ReapEarlierHelpers();
  if (NoResolver() || !DesktopSettingsMayApply()) return std::vector<std::string>{};
  const std::string program = HelperPath();
  int fds[2];
  if (program.empty() || pipe2(fds, O_CLOEXEC) != 0) return std::vector<std::string>{};
  Descriptor readEnd(fds[0]);
  Descriptor writeEnd(fds[1]);
  int error = 0;
  const pid_t pid = StartHelper(program, url, writeEnd.Get(), error);
  writeEnd.Close();
  if (pid <= 0) {
    // A helper missing or not runnable stays so for the run; a lack of memory or
    // processes may pass.
    if (error != ENOMEM && error != EAGAIN) LearnNoResolver();
    return std::vector<std::string>{};
  }

  std::string report;
  const Reading reading = ReadReport(readEnd.Get(), deadline, report);
  // The whole group, before the helper is reaped: its number cannot have been given to
  // another process yet.
  kill(-pid, SIGKILL);
  const std::optional<int> status =
      Reap(pid, std::min(deadline, std::chrono::steady_clock::now() + kReapGrace));
  if (reading == Reading::kDeadline) return std::nullopt;
  if (reading == Reading::kEnded && status && WIFEXITED(*status) &&
      WEXITSTATUS(*status) == kProxyLookupNoResolver) {
    LearnNoResolver();
  }
  return DecodeAnswers(report).value_or(std::vector<std::string>{});
}

}  // namespace urldownload
