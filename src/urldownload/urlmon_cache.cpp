/*
 * Finds and removes the files that a URL download leaves in the user's Internet cache.
 * UnnamedCacheFiles walks the folders on disk and picks files by name pattern and time, while
 * ForgetCachedCopies works from cache entries and exclusive opens. The two meet in the caller,
 * which passes the found paths on for removal. No state is kept between calls, and a steady-clock
 * deadline is checked between steps, so a single system call can still overrun it.
 */
#include "urldownload/urlmon_cache.h"

// after windows.h
#include <shlobj.h>
#include <wininet.h>

#include <algorithm>
#include <cwctype>
#include <utility>

#include "core/compare.h"

namespace urldownload {
namespace {

using Clock = std::chrono::steady_clock;

// Folders below the cache folder that are searched (the service keeps its files one
// level down, in folders of random names).
constexpr int kSearchDepth = 2;
// Files a search returns at most.
constexpr std::size_t kMaxFound = 64;

// The URL's file name (its path's last part, without a query or a fragment), split
// at its last dot: {"metoda1", ".txt"}. A URL is ASCII.
std::pair<std::wstring, std::wstring> NameAndExtension(const char* url) {
  std::string path(url);
  path.resize(std::min(path.size(), path.find_first_of("?#")));
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  if (dot != std::string::npos) name.resize(dot);
  return {std::wstring(name.begin(), name.end()), std::wstring(extension.begin(), extension.end())};
}

// Matches the name, a bracketed number, then nothing or the extension. For "metoda1[2].txt" the
// bracket is at 7, the digit at 8, and the rest from 10 is ".txt". The three extra characters are
// the shortest "[n]", which also keeps the index of the bracket in range. A URL ending in a slash
// has an empty name and matches no file.
bool IsCacheFileName(const std::wstring& file, const std::pair<std::wstring, std::wstring>& url) {
  const auto& [name, extension] = url;
  if (name.empty() || file.size() < name.size() + 3) return false;
  if (!EqualIgnoringCase(std::wstring_view(file).substr(0, name.size()), name) ||
      file[name.size()] != L'[') {
    return false;
  }
  std::size_t at = name.size() + 1;
  const std::size_t digits = at;
  while (at < file.size() && std::iswdigit(file[at])) ++at;
  if (at == digits || at >= file.size() || file[at] != L']') return false;
  ++at;
  return at == file.size() || EqualIgnoringCase(std::wstring_view(file).substr(at), extension);
}

// One search's criteria and results, passed by reference through the recursion so that the file
// limit and the deadline hold for the whole tree.
struct Search {
  std::pair<std::wstring, std::wstring> url;
  FILETIME since;
  Clock::time_point until;
  std::vector<std::wstring> found;
};

void Collect(const std::wstring& folder, int depth, Search& search) {
  WIN32_FIND_DATAW entry;
  const HANDLE listing = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    // In this loop continue jumps to the condition, so a skipped entry still checks the deadline
    // and advances the listing.
    if (name == L"." || name == L"..") continue;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // Depth falls from 2 to 0, so files up to two folders down are seen. Reparse points are not
      // entered, since a junction could lead out of the cache or back into it.
      if (depth > 0 && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        Collect(folder + L"\\" + name, depth - 1, search);
      }
    } else if (search.found.size() < kMaxFound && IsCacheFileName(name, search.url) &&
               (CompareFileTime(&entry.ftCreationTime, &search.since) >= 0 ||
                CompareFileTime(&entry.ftLastWriteTime, &search.since) >= 0)) {
      search.found.push_back(folder + L"\\" + name);
    }
  } while (Clock::now() < search.until && FindNextFileW(listing, &entry));
  FindClose(listing);
}

// The URL of the cache entry whose file is localFile, found by walking the cache's
// entries until `until`; empty when no entry names the file (or none was found by
// then).
std::wstring EntryOfFile(const std::wstring& localFile, Clock::time_point until) {
  std::vector<unsigned char> buffer(4096);
  auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
  DWORD size = static_cast<DWORD>(buffer.size());
  HANDLE search = FindFirstUrlCacheEntryW(nullptr, entry, &size);
  if (search == nullptr && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    // The failed call has put the needed size in size. Resizing may move the storage, so entry
    // must be set again.
    buffer.resize(size);
    entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    search = FindFirstUrlCacheEntryW(nullptr, entry, &size);
  }
  if (search == nullptr) return {};
  std::wstring url;
  while (Clock::now() < until) {
    if (entry->lpszLocalFileName != nullptr && entry->lpszSourceUrlName != nullptr &&
        EqualIgnoringCase(entry->lpszLocalFileName, localFile)) {
      url = entry->lpszSourceUrlName;
      break;
    }
    // The call takes the capacity in size and may overwrite it, so it is restored before each
    // step.
    size = static_cast<DWORD>(buffer.size());
    if (FindNextUrlCacheEntryW(search, entry, &size)) continue;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    buffer.resize(size);
    entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    if (!FindNextUrlCacheEntryW(search, entry, &size)) break;
  }
  FindCloseUrlCache(search);
  return url;
}

// Opens file for its removal, without sharing: only a file that nobody else holds
// open at the moment opens, and it goes when the handle is closed.
HANDLE OpenToRemove(const std::wstring& file) {
  return CreateFileW(file.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

}  // namespace

std::wstring CacheFolder() {
  wchar_t cache[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_INTERNET_CACHE, nullptr, SHGFP_TYPE_CURRENT, cache))) {
    return {};
  }
  return cache;
}

std::vector<std::wstring> UnnamedCacheFiles(const char* url, const FILETIME& since,
                                            const std::vector<std::wstring>& known,
                                            Clock::time_point until) {
  const std::wstring cache = CacheFolder();
  // An empty folder would make the search pattern "\*", the root of the current drive.
  if (cache.empty()) return {};
  Search search{NameAndExtension(url), since, until, {}};
  Collect(cache, kSearchDepth, search);
  std::erase_if(search.found, [&known](const std::wstring& file) {
    return std::any_of(known.begin(), known.end(), [&file](const std::wstring& other) {
      return EqualIgnoringCase(file, other);
    });
  });
  return search.found;
}

void ForgetCachedCopies(const char* url, const std::vector<std::wstring>& redirectTargets,
                        const std::vector<std::wstring>& namedFiles,
                        const std::vector<std::wstring>& unnamedFiles, Clock::time_point until) {
  DeleteUrlCacheEntryA(url);
  for (const std::wstring& target : redirectTargets) DeleteUrlCacheEntryW(target.c_str());
  for (const std::wstring& file : namedFiles) {
    if (Clock::now() >= until) return;
    const HANDLE handle = OpenToRemove(file);
    if (handle == INVALID_HANDLE_VALUE) continue;
    // The exclusive handle stays open during the lookup, so nobody else can open the file
    // meanwhile. Closing it removes the file even if no entry was found.
    const std::wstring entry = EntryOfFile(file, until);
    if (!entry.empty()) DeleteUrlCacheEntryW(entry.c_str());
    CloseHandle(handle);
  }
  for (const std::wstring& file : unnamedFiles) {
    if (Clock::now() >= until) return;
    // The lookup has to precede the open here, because closing a handle from OpenToRemove deletes
    // the file.
    if (!EntryOfFile(file, until).empty()) continue;
    const HANDLE handle = OpenToRemove(file);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
}

}  // namespace urldownload
