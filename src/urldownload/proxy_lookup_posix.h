#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A download's proxy look-up, bounded by the download's deadline.
//
// The system's resolver (proxy_resolver_posix.h) may download and run a configuration
// script, and nothing stops it once asked, so it is asked in a child process: the
// program starts its own executable again with kProxyLookupVariable naming the URL in
// its environment. Such a start is the look-up's child from its first moment: an
// initialiser of this file's, which every program that downloads links, sees the
// variable before main runs, asks the resolver, writes the answers to a pipe
// (proxy_answers.h) and ends the process. So any program that downloads, the tests'
// programs too, serves as its own look-up's child with nothing in its main.
//
// The child runs in a process group of its own, and the program ends that whole
// group as soon as it has the answers or the deadline has come, whichever is first:
// nothing of the look-up (a script's download or run, a helper the resolver started)
// outlives it.
//
// The child asks about the system's and the desktop's settings only: it clears the
// environment's proxy variables before it asks, for those stay libcurl's to read in
// the program, as they always were (a resolver's direct:// leaves them in force).

namespace urldownload {

// Marks a start of the program as a look-up's child, and names the URL. Every process
// of the look-up inherits it.
inline constexpr char kProxyLookupVariable[] = "P1_PROXY_LOOKUP_URL";

// The resolver's answers for url. An empty list where there is no resolver, or where
// the look-up could not be started or ended without a complete report: the download
// then goes as it would without a resolver. nullopt when no answer came before the
// deadline.
std::optional<std::vector<std::string>> LookUpProxies(
    const char* url, std::chrono::steady_clock::time_point deadline);

}  // namespace urldownload
