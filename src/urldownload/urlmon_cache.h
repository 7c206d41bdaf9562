#pragma once

// What the system's URL download service keeps in the user's cache for a download:
// where it keeps it, the files it has not named yet, and removing after the download
// what is the download's and nobody else's.

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace urldownload {

// The user's cache folder of the service, as the system names it; empty when it
// names none. The service writes a download's cache file below it.
std::wstring CacheFolder();

// The files in the cache folder (and the folders in it) named as the service names a
// cache file of url, the URL's file name with "[<n>]" before its extension, or with
// no extension while it is being written ("metoda1[2].txt", "metoda1[2]" for
// ".../metoda1.txt"), and created or last written since `since`, leaving out those in
// `known`. The last write counts as well, as the file system may give a file created
// under the name of one removed seconds before that file's creation time. The search
// stops at `until`, with what it has found by then.
//
// The service names its file, but may do so late (wine reports nothing while a
// server floods it: design notes): such files count for the download's bounds, and
// are removed after it only as ForgetCachedCopies says.
std::vector<std::wstring> UnnamedCacheFiles(const char* url, const FILETIME& since,
                                            const std::vector<std::wstring>& known,
                                            std::chrono::steady_clock::time_point until);

// Removes what the service keeps in the user's cache for a download of url:
// - the entries of the URL and of every redirect target the service reported (with
//   their files, or once nobody holds those open);
// - each file the service named for the download that nobody holds open, with the
//   entry that names it (that of a redirect's target, which the service may not
//   report);
// - each of unnamedFiles (found by UnnamedCacheFiles, never named) that nobody holds
//   open and no cache entry names: the part of a download that the service never
//   committed, which is nobody's copy. A file that an entry names, whatever its URL,
//   or that is open, stays: it may be another program's.
// What is not done by `until` is left.
void ForgetCachedCopies(const char* url, const std::vector<std::wstring>& redirectTargets,
                        const std::vector<std::wstring>& namedFiles,
                        const std::vector<std::wstring>& unnamedFiles,
                        std::chrono::steady_clock::time_point until);

}  // namespace urldownload
