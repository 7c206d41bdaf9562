#include "urldownload/urlmon_cache.h"

#include <windows.h>
// after windows.h
#include <shlobj.h>
#include <wininet.h>

namespace urldownload {

std::wstring CacheFolder() {
  wchar_t cache[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_INTERNET_CACHE, nullptr, SHGFP_TYPE_CURRENT, cache))) {
    return {};
  }
  return cache;
}

// The service's copies go whatever the end. An entry whose file is still open goes
// when the file is closed (DeleteUrlCacheEntry's own rule); a file of an aborted
// download that no entry names (the service did not commit it) is still the
// service's file of this download, and still a copy.
void ForgetCachedCopies(const char* url, const std::vector<std::wstring>& redirectTargets,
                        const std::vector<std::wstring>& cacheFiles,
                        std::chrono::steady_clock::time_point until) {
  DeleteUrlCacheEntryA(url);
  for (const std::wstring& target : redirectTargets) DeleteUrlCacheEntryW(target.c_str());
  for (const std::wstring& file : cacheFiles) {
    if (std::chrono::steady_clock::now() >= until) return;
    // Opened without sharing, the file is nobody else's at the moment, and goes with
    // the handle.
    const HANDLE handle = CreateFileW(file.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
}

}  // namespace urldownload
