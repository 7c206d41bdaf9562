// One Method 1 run: the URL download service fetches url into metoda1.txt in folder
// (a staged file, synced and renamed into place). Checks the file's size.
// Usage: bench_method1_fetch url folder expected-bytes
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "connectivity/method1.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s url folder expected-bytes\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[2];
  // Method 1 writes beside the program: a program path inside folder puts it there.
  const std::string result = RunMethod1(Method1Destination(folder + "/Project1"), argv[1]);
  struct stat info {};
  const std::string written = folder + "/metoda1.txt";
  if (result != "Dziala" || stat(written.c_str(), &info) != 0 ||
      static_cast<unsigned long long>(info.st_size) != std::strtoull(argv[3], nullptr, 10)) {
    std::fprintf(stderr, "Method 1: %s\n", result.c_str());
    return 1;
  }
  return 0;
}
