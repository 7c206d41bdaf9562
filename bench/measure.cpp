// Runs one command and prints its wall-clock time, peak resident memory and processor
// time (user and system): "<seconds> <peak KiB> <cpu seconds>" on one line of
// standard output. Memory and processor time include the children the command waited
// for (a shell's curl, for instance): the peak is the largest of them. Exits
// with the command's own exit status (128 + signal when it was killed).
// Usage: bench_measure command [arguments...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s command [arguments...]\n", argv[0]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    return 2;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto cpu = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  std::printf("%.6f %ld %.6f\n", seconds, usage.ru_maxrss,
              cpu(usage.ru_utime) + cpu(usage.ru_stime));
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
