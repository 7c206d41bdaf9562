#pragma once

// What the system's URL download service keeps in the user's cache for a download:
// finding its files while the download runs and removing them after it.

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace urldownload {

// The files in the service's cache folder (and the folders in it) named as the
// service names a cache file of url, the URL's file name with "[<n>]" before its
// extension, or with no extension while it is being written ("metoda1[2].txt",
// "metoda1[2]" for ".../metoda1.txt"), and created or last written since `since`,
// leaving out those in `known`. The last write counts as well, as the file system
// may give a file created under the name of one removed seconds before that file's
// creation time. The service should name its file when it opens it, but may do so
// only once the download has ended: these are the files of a download still being
// read. The search stops at `until`, with what it has found by then.
std::vector<std::wstring> UnnamedCacheFiles(const char* url, const FILETIME& since,
                                            const std::vector<std::wstring>& known,
                                            std::chrono::steady_clock::time_point until);

// Removes what the service keeps in the user's cache for a download of url: the
// entries of the URL and of every redirect target, then those of the given cache
// files that nobody holds open (another download's file stays), with the entries
// that name them. What is not done by `until` is left.
void ForgetCachedCopies(const char* url, const std::vector<std::wstring>& redirectTargets,
                        const std::vector<std::wstring>& cacheFiles,
                        std::chrono::steady_clock::time_point until);

}  // namespace urldownload
