// What the program removes from the URL download service's cache after a download:
// the entries of the URL and of the redirect targets, and the files the service
// named, unless someone holds them open; never a file it did not name.

#include "urldownload/urlmon_cache.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "url_cache.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kNoLimit = std::chrono::steady_clock::time_point::max();

bool InCache(const std::wstring& url) {
  DWORD size = 0;
  if (GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size)) return true;
  return GetLastError() != ERROR_FILE_NOT_FOUND;
}

// An entry of the cache for url, with a file of the service's making.
bool AddEntry(const std::wstring& url) {
  wchar_t file[MAX_PATH] = {};
  if (!CreateUrlCacheEntryW(url.c_str(), 0, L"txt", file, 0)) return false;
  std::ofstream(fs::path(file)) << "cached";
  FILETIME never{};
  return CommitUrlCacheEntryW(url.c_str(), file, never, never, NORMAL_CACHE_ENTRY, nullptr, 0,
                              nullptr, nullptr) != FALSE;
}

TEST(ForgetCachedCopies, RemovesTheEntriesAndTheNamedFilesNobodyHolds) {
  ASSERT_EQ(urldownload::CacheFolder(), testsupport::CacheFolder().wstring());
  std::random_device random;
  const std::string stem = "f" + std::to_string(random());
  const std::string url = "http://127.0.0.1:9/" + stem + ".txt";
  const std::wstring wideUrl(url.begin(), url.end());
  const std::wstring target = wideUrl + L"-target";
  ASSERT_TRUE(AddEntry(wideUrl));
  ASSERT_TRUE(AddEntry(target));

  const fs::path folder = testsupport::CacheFolder() / ("P1TEST" + std::to_string(random()));
  fs::create_directories(folder);
  const fs::path named = folder / (stem + "[1].txt");
  const fs::path held = folder / (stem + "[2].txt");
  const fs::path unnamed = folder / (stem + "[3].txt");  // another program's
  for (const fs::path& file : {named, held, unnamed}) std::ofstream(file) << "x";
  const HANDLE holder =
      CreateFileW(held.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  urldownload::ForgetCachedCopies(url.c_str(), {target}, {named.wstring(), held.wstring()},
                                  kNoLimit);
  CloseHandle(holder);
  EXPECT_FALSE(InCache(wideUrl));
  EXPECT_FALSE(InCache(target));
  EXPECT_FALSE(fs::exists(named));
  EXPECT_TRUE(fs::exists(held)) << "a file someone holds open";
  EXPECT_TRUE(fs::exists(unnamed)) << "a file the service did not name";
  fs::remove_all(folder);
}

}  // namespace
