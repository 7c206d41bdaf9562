#pragma once

// The URL download service's cache as the Windows tests look into it.

#include <shlobj.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace testsupport {

// The user's cache folder of the URL download service, as the system names it.
inline std::filesystem::path CacheFolder() {
  char path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_INTERNET_CACHE, nullptr, SHGFP_TYPE_CURRENT, path))) {
    return {};
  }
  return path;
}

// The files anywhere under folder whose names start with stem.
inline std::vector<std::filesystem::path> FilesStartingWith(const std::filesystem::path& folder,
                                                            const std::string& stem) {
  namespace fs = std::filesystem;
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::recursive_directory_iterator
           it(folder, fs::directory_options::skip_permission_denied, error),
       end;
       !error && it != end; it.increment(error)) {
    if (it->path().filename().string().rfind(stem, 0) == 0) found.push_back(it->path());
  }
  return found;
}

// Removes a folder a test made in the cache. Another test's search of the cache may
// hold it open for a moment (removing it is then refused as "access denied"): the
// removal is tried again for up to 10 s.
inline void RemoveCacheTestFolder(const std::filesystem::path& folder) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::error_code error;
  while (std::filesystem::remove_all(folder, error) == static_cast<std::uintmax_t>(-1) &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace testsupport
