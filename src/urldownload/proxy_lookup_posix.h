#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A download's proxy look-up, bounded by the download's deadline.
//
// The system's resolver, libproxy, is asked by a small program of its own,
// proxy-lookup (proxy_lookup_helper.c), beside the program's executable: it loads the
// resolver with the system's own libraries, never the copies the program carries, and
// the resolver may download and run a configuration script that nothing stops once
// asked. The program starts it for the URL in a process group of its own, reads its
// report (proxy_answers.h) from a pipe, and ends that whole group as soon as it has the
// report or the deadline has come, whichever is first: nothing of the look-up (a
// script's download or run, a helper the resolver started) outlives it. Reaping the
// ended helper never holds the program past the deadline either: a helper the kernel
// holds (a hung network home folder) is reaped on a later look-up instead.
//
// No look-up is started, and the answer is the resolver's "no proxy":
// - where no desktop setting can apply: the environment names no desktop session and
//   the system has no proxy settings file of its own (libproxy reads the desktop's
//   settings only in a session that names its desktop);
// - once the helper has said, in this run, that the system has no resolver, or the
//   helper could not be started.
// The desktop's settings themselves are read anew by every look-up.
//
// The helper asks about the system's and the desktop's settings only: the
// environment's proxy variables stay libcurl's to read in the program, as they always
// were (a resolver's direct:// leaves them in force).

namespace urldownload {

// The helper's file name, beside the program's executable.
inline constexpr char kProxyLookupProgram[] = "proxy-lookup";

// The resolver's answers for url. An empty list where no look-up is started (above), or
// where the look-up could not be started or ended without a complete report: the
// download then goes as it would without a resolver. nullopt when no answer came before
// the deadline.
std::optional<std::vector<std::string>> LookUpProxies(
    const char* url, std::chrono::steady_clock::time_point deadline);

}  // namespace urldownload
