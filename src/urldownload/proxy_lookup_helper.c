/* proxy-lookup URL: asks the system's proxy resolver, libproxy, which way the desktop's
 * proxy settings give for URL, and writes its answers on standard output, one a line,
 * then a line "." that closes the list (the report proxy_answers.h reads).
 *
 * The program starts it for each Metoda 1 press (proxy_lookup_posix.h) and ends it,
 * with everything it started, once the report is in or the download's bound has come.
 * A desk may run it by hand on a user's machine: it prints what Metoda 1 would be told.
 *
 * It is a program of its own, linked to the C library only and with no run path, so
 * that the resolver it loads at run time (by its soname, as the system installs it)
 * finds the system's own libraries, never the copies the archive carries for Project1:
 * the resolver's own dependencies (GLib, GObject, libcurl and below) must match the
 * system's versions.
 *
 * It asks about the system's and the desktop's settings only: it clears the
 * environment's proxy variables before it asks, for those stay libcurl's to read in
 * the program. Exit status: proxy_lookup_status.h; a failure is told on standard
 * error, with no report. */

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "proxy_lookup_status.h"

static const char kResolver[] = "libproxy.so.1";

/* The variables libcurl reads in the program, hidden from the resolver. */
static const char* const kEnvironmentProxyVariables[] = {
    "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy",
    "FTP_PROXY",  "all_proxy",  "ALL_PROXY",   "no_proxy",    "NO_PROXY"};

/* libproxy's C interface (0.4.16 and later, 0.5 alike). */
typedef void* (*FactoryNew)(void);
typedef char** (*GetProxies)(void* factory, const char* url);
typedef void (*FreeProxies)(char** proxies);
typedef void (*FactoryFree)(void* factory);

static int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    data += n;
    size -= (size_t)n;
  }
  return 0;
}

/* Whether answer can travel in the report (proxy_answers.h): not empty, not the
 * closing ".", and no control character (none can be in a proxy's address). */
static int Reportable(const char* answer) {
  if (answer[0] == '\0' || strcmp(answer, ".") == 0) return 0;
  for (const unsigned char* c = (const unsigned char*)answer; *c != '\0'; ++c) {
    if (*c < 0x20 || *c == 0x7f) return 0;
  }
  return 1;
}

/* Says why on standard error and ends the process, leaving whatever the resolver
 * started to the program's end of the look-up. */
static _Noreturn void Fail(int status, const char* what, const char* detail) {
  fprintf(stderr, "proxy-lookup: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
  _exit(status);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s URL\n", argv[0]);
    return kProxyLookupUsage;
  }
  const char* url = argv[1];
  /* The report goes to the standard output that was given; whatever else the
   * resolver's modules write there goes to standard error instead. */
  const int reportFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (reportFd < 0) Fail(kProxyLookupFailed, "no standard output", strerror(errno));
  if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) close(STDOUT_FILENO);
  for (size_t i = 0; i < sizeof kEnvironmentProxyVariables / sizeof *kEnvironmentProxyVariables;
       ++i) {
    unsetenv(kEnvironmentProxyVariables[i]);
  }

  /* The library stays loaded: its modules may have started threads of their own, and
   * the process ends once it has the answer. */
  void* library = dlopen(kResolver, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    Fail(kProxyLookupNoResolver,
         "the system's proxy resolver (libproxy.so.1) cannot be loaded; Metoda 1 takes "
         "the environment's proxy variables",
         dlerror());
  }
  FactoryNew factoryNew = (FactoryNew)dlsym(library, "px_proxy_factory_new");
  GetProxies getProxies = (GetProxies)dlsym(library, "px_proxy_factory_get_proxies");
  FactoryFree factoryFree = (FactoryFree)dlsym(library, "px_proxy_factory_free");
  /* Before 0.4.16 the list and its strings were the caller's to free(). */
  FreeProxies freeProxies = (FreeProxies)dlsym(library, "px_proxy_factory_free_proxies");
  if (factoryNew == NULL || getProxies == NULL || factoryFree == NULL) {
    Fail(kProxyLookupNoResolver,
         "libproxy.so.1 lacks the functions of its C interface; Metoda 1 takes the "
         "environment's proxy variables",
         NULL);
  }

  void* factory = factoryNew();
  if (factory == NULL) Fail(kProxyLookupFailed, "libproxy could not start", NULL);
  char** proxies = getProxies(factory, url);
  if (proxies == NULL) Fail(kProxyLookupFailed, "libproxy gave no answer for", url);

  size_t size = 3;
  for (char** proxy = proxies; *proxy != NULL; ++proxy) size += strlen(*proxy) + 1;
  char* report = malloc(size);
  if (report == NULL) Fail(kProxyLookupFailed, "out of memory", NULL);
  size_t used = 0;
  for (char** proxy = proxies; *proxy != NULL; ++proxy) {
    if (!Reportable(*proxy)) continue;
    const size_t length = strlen(*proxy);
    memcpy(report + used, *proxy, length);
    used += length;
    report[used++] = '\n';
  }
  memcpy(report + used, ".\n", 2);
  used += 2;
  if (freeProxies != NULL) {
    freeProxies(proxies);
  } else {
    for (char** proxy = proxies; *proxy != NULL; ++proxy) free(*proxy);
    free(proxies);
  }
  factoryFree(factory);

  if (WriteAll(reportFd, report, used) != 0) {
    Fail(kProxyLookupFailed, "the report could not be written", strerror(errno));
  }
  /* Now, whatever threads the resolver's modules left running. */
  _exit(kProxyLookupReported);
}
