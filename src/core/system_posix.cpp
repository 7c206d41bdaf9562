#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <vector>

#include "core/codepage.h"
#include "core/path.h"
#include "core/system.h"

namespace {

int g_terminationPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const int savedErrno = errno;
  const char byte = 'T';
  [[maybe_unused]] const auto written = write(g_terminationPipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

std::string ReadProgramPath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::string ProgramPathForTitle() { return Utf8ToAnsi(ReadProgramPath()); }

int StartShowCommand() { return 1; }

void SuppressSystemFailureBoxes() {}

std::int64_t UnixTimeNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string ModuleFileName(const void* address) {
  Dl_info info{};
  const bool named = address != nullptr && dladdr(address, &info) != 0 &&
                     info.dli_fname != nullptr && info.dli_fname[0] != '\0';
  const std::string path = named ? info.dli_fname : ReadProgramPath();
  return Utf8ToAnsi(SplitSystemPath(path).name);
}

int TerminationRequestDescriptor() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (pipe2(g_terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      g_terminationPipe[0] = g_terminationPipe[1] = -1;
      return;
    }
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGTERM, &action, nullptr) != 0) {
      // SIGTERM keeps the system's default, ending the program: no descriptor says
      // otherwise.
      close(g_terminationPipe[0]);
      close(g_terminationPipe[1]);
      g_terminationPipe[0] = g_terminationPipe[1] = -1;
    }
  });
  return g_terminationPipe[0];
}

void DrainTerminationRequests() {
  char buffer[64];
  while (g_terminationPipe[0] >= 0 && read(g_terminationPipe[0], buffer, sizeof buffer) > 0) {
  }
}
