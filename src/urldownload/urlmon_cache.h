#pragma once

// What the system's URL download service keeps in the user's cache for a download:
// where it keeps it, and removing it after the download.

#include <chrono>
#include <string>
#include <vector>

namespace urldownload {

// The user's cache folder of the service, as the system names it; empty when it
// names none. The service writes a download's cache file below it.
std::wstring CacheFolder();

// Removes what the service keeps in the user's cache for a download of url: the
// entries of the URL and of every redirect target the service reported (with their
// files, or once nobody holds those open), then those of the cache files the service
// named for the download that nobody holds open (a file the service wrote but did
// not commit to an entry). A file the service did not name is never touched: it may
// be another program's. What is not done by `until` is left.
void ForgetCachedCopies(const char* url, const std::vector<std::wstring>& redirectTargets,
                        const std::vector<std::wstring>& cacheFiles,
                        std::chrono::steady_clock::time_point until);

}  // namespace urldownload
