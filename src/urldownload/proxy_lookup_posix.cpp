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
#include <cstring>

#include "urldownload/file_calls.h"
#include "urldownload/proxy_answers.h"
#include "urldownload/proxy_resolver_posix.h"

extern char** environ;

namespace urldownload {

namespace {

// The program's own executable, as the system names it for the running process.
constexpr char kOwnExecutable[] = "/proc/self/exe";

// More than any list of proxies: a longer report is no report.
constexpr std::size_t kMaxReportBytes = 64 * 1024;

// The variables libcurl reads in the program, which the child hides from the resolver.
constexpr const char* kEnvironmentProxyVariables[] = {
    "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy",
    "FTP_PROXY",  "all_proxy",  "ALL_PROXY",   "no_proxy",    "NO_PROXY"};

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

// This process's environment with the marker naming url.
std::vector<std::string> ChildEnvironment(const char* url) {
  const std::string prefix = std::string(kProxyLookupVariable) + "=";
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) environment.emplace_back(*entry);
  }
  environment.push_back(prefix + url);
  return environment;
}

// Starts the child in a process group of its own, its standard output the pipe's
// writing end, its input empty and its standard error the program's; 0 when it could
// not be started.
pid_t StartChild(const char* url, int reportFd) {
  std::vector<std::string> environment = ChildEnvironment(url);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char program[sizeof kOwnExecutable];
  std::memcpy(program, kOwnExecutable, sizeof kOwnExecutable);
  char* argv[] = {program, nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  if (posix_spawnattr_init(&attributes) != 0) {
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
  if (ready && posix_spawn(&pid, program, &actions, &attributes, argv, envp.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return ready ? pid : 0;
}

enum class Reading { kComplete, kEnded, kDeadline };

// Reads the child's report until it is complete, the child has closed the pipe or
// the deadline has come.
Reading ReadReport(int fd, std::chrono::steady_clock::time_point deadline, std::string& report) {
  char buffer[4096];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Reading::kDeadline;
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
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

// In a look-up's child: asks the resolver, reports and ends the process. Elsewhere it
// returns at once. Run before main, it uses nothing that another file initialises.
bool RunProxyLookupIfAsked() {
  const char* marked = std::getenv(kProxyLookupVariable);
  if (marked == nullptr) return false;
  const std::string url = marked;
  // The report goes to the pipe on standard output; whatever else the resolver's
  // modules write there goes to standard error instead.
  const int reportFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) close(STDOUT_FILENO);
  for (const char* name : kEnvironmentProxyVariables) unsetenv(name);
  const std::optional<std::vector<std::string>> answers = AskSystemProxyResolver(url.c_str());
  const std::string report = EncodeAnswers(answers.value_or(std::vector<std::string>{}));
  const bool reported = reportFd >= 0 && WriteAll(reportFd, report.data(), report.size()) == 0;
  _exit(reported ? 0 : 1);
}

// A start as a look-up's child never reaches main.
[[maybe_unused]] const bool kNotALookupChild = !RunProxyLookupIfAsked();

}  // namespace

std::optional<std::vector<std::string>> LookUpProxies(
    const char* url, std::chrono::steady_clock::time_point deadline) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::vector<std::string>{};
  Descriptor readEnd(fds[0]);
  Descriptor writeEnd(fds[1]);
  const pid_t pid = StartChild(url, writeEnd.Get());
  writeEnd.Close();
  if (pid <= 0) return std::vector<std::string>{};

  std::string report;
  const Reading reading = ReadReport(readEnd.Get(), deadline, report);
  // The whole group, before the child is reaped: its number cannot have been given to
  // another process yet.
  kill(-pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (reading == Reading::kDeadline) return std::nullopt;
  return DecodeAnswers(report).value_or(std::vector<std::string>{});
}

}  // namespace urldownload
