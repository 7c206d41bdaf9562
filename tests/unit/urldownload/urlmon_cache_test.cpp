// The URL download service's cache as a download sees it: the files of a download
// that the service has not named yet, found by the name the service gives them and
// only when they were created or written after the download began; and what the
// program removes after a download: the entries of the URL and of the redirect
// targets, and the files the service named, unless someone holds them open, never a
// file it did not name.

#include "urldownload/urlmon_cache.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include <algorithm>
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

std::vector<std::wstring> NamesOf(const std::vector<std::wstring>& paths) {
  std::vector<std::wstring> names;
  for (const std::wstring& path : paths) names.push_back(fs::path(path).filename().wstring());
  std::sort(names.begin(), names.end());
  return names;
}

// The names the service gives its cache file of a URL, and names that only look
// alike, in a folder of the cache.
TEST(UnnamedCacheFiles, AreTheUrlsFileNameWithACounter) {
  const fs::path cache = testsupport::CacheFolder();
  ASSERT_FALSE(cache.empty());
  std::random_device random;
  const std::string stem = "m" + std::to_string(random());
  const fs::path folder = cache / ("P1TEST" + std::to_string(random()));
  fs::create_directories(folder);
  FILETIME since;
  GetSystemTimeAsFileTime(&since);
  const std::wstring w(stem.begin(), stem.end());
  const struct {
    std::wstring file;
    bool matches;
  } cases[] = {
      {w + L"[0].txt", true},   {L"M" + w.substr(1) + L"[12].TXT", true},
      {w + L"[3]", true},  // still being written
      {w + L".txt", false},     {w + L"[].txt", false},
      {w + L"[1a].txt", false}, {w + L"[1].html", false},
      {w + L"2[1].txt", false}, {L"x" + w + L"[1].txt", false},
      {w + L"[1", false},
  };
  std::vector<std::wstring> expected;
  for (const auto& c : cases) {
    std::ofstream(folder / c.file) << "x";
    if (c.matches) expected.push_back(c.file);
  }
  std::sort(expected.begin(), expected.end());
  for (const std::string query : {"", "?x=1#top"}) {
    const std::string url = "http://localhost/testy/" + stem + ".txt" + query;
    EXPECT_EQ(NamesOf(urldownload::UnnamedCacheFiles(url.c_str(), since, {}, kNoLimit)), expected)
        << url;
  }
  // Those already known are left out, as are files created before the download.
  const std::string url = "http://localhost/testy/" + stem + ".txt";
  EXPECT_EQ(NamesOf(urldownload::UnnamedCacheFiles(url.c_str(), since,
                                                   {(folder / expected[0]).wstring()}, kNoLimit)),
            std::vector<std::wstring>(expected.begin() + 1, expected.end()));
  FILETIME later;
  GetSystemTimeAsFileTime(&later);
  later.dwHighDateTime += 1;  // some seven minutes on
  EXPECT_TRUE(urldownload::UnnamedCacheFiles(url.c_str(), later, {}, kNoLimit).empty());
  // A URL whose file name has no extension: the counter ends the name.
  const std::string bare = "http://localhost/testy/" + stem;
  EXPECT_EQ(NamesOf(urldownload::UnnamedCacheFiles(bare.c_str(), since, {}, kNoLimit)),
            std::vector<std::wstring>{w + L"[3]"});
  // A URL without a file name has no cache file to look for.
  EXPECT_TRUE(urldownload::UnnamedCacheFiles("http://localhost/", since, {}, kNoLimit).empty());
  testsupport::RemoveCacheTestFolder(folder);
}

// A file created under the name of one removed seconds before may keep that file's
// creation time (NTFS): written since the download began, it is still found.
TEST(UnnamedCacheFiles, AFileWrittenSinceTheStartCountsWhateverItsCreationTime) {
  const fs::path cache = testsupport::CacheFolder();
  ASSERT_FALSE(cache.empty());
  std::random_device random;
  const std::string stem = "t" + std::to_string(random());
  const fs::path folder = cache / ("P1TEST" + std::to_string(random()));
  fs::create_directories(folder);
  FILETIME since;
  GetSystemTimeAsFileTime(&since);
  const fs::path file = folder / (stem + "[1].txt");
  const HANDLE handle = CreateFileW(file.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  FILETIME earlier = since;
  earlier.dwHighDateTime -= 1;  // some seven minutes before
  SetFileTime(handle, &earlier, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(handle, "x", 1, &written, nullptr);
  CloseHandle(handle);
  const std::string url = "http://localhost/testy/" + stem + ".txt";
  EXPECT_EQ(NamesOf(urldownload::UnnamedCacheFiles(url.c_str(), since, {}, kNoLimit)),
            std::vector<std::wstring>{file.filename().wstring()});
  testsupport::RemoveCacheTestFolder(folder);
}

bool InCache(const std::wstring& url) {
  DWORD size = 0;
  if (GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size)) return true;
  return GetLastError() != ERROR_FILE_NOT_FOUND;
}

// An entry of the cache for url, with a file of the service's making: the file's
// path, or empty where it could not be made.
std::wstring AddEntry(const std::wstring& url) {
  wchar_t file[MAX_PATH] = {};
  if (!CreateUrlCacheEntryW(url.c_str(), 0, L"txt", file, 0)) return {};
  std::ofstream(fs::path(file)) << "cached";
  FILETIME never{};
  if (!CommitUrlCacheEntryW(url.c_str(), file, never, never, NORMAL_CACHE_ENTRY, nullptr, 0,
                            nullptr, nullptr)) {
    return {};
  }
  return file;
}

// What goes: the entries of the URL and its redirect targets, the files the service
// named, and a file the search found that no entry names and nobody holds (a part
// the service never committed). What stays: any file someone holds open, and a file
// the search found that an entry of another URL names (another program's copy),
// with that entry.
TEST(ForgetCachedCopies, RemovesTheDownloadsOwnAndNothingThatMayBeAnotherPrograms) {
  ASSERT_EQ(urldownload::CacheFolder(), testsupport::CacheFolder().wstring());
  std::random_device random;
  const std::string stem = "f" + std::to_string(random());
  const std::string url = "http://127.0.0.1:9/" + stem + ".txt";
  const std::wstring wideUrl(url.begin(), url.end());
  const std::wstring target = wideUrl + L"-target";
  const std::wstring other = wideUrl + L"-other";
  ASSERT_FALSE(AddEntry(wideUrl).empty());
  ASSERT_FALSE(AddEntry(target).empty());
  const fs::path othersCopy = AddEntry(other);
  ASSERT_FALSE(othersCopy.empty());

  const fs::path folder = testsupport::CacheFolder() / ("P1TEST" + std::to_string(random()));
  fs::create_directories(folder);
  const fs::path named = folder / (stem + "[1].txt");
  const fs::path held = folder / (stem + "[2].txt");
  const fs::path uncommitted = folder / (stem + "[3]");
  const fs::path heldUncommitted = folder / (stem + "[4]");
  for (const fs::path& file : {named, held, uncommitted, heldUncommitted}) {
    std::ofstream(file) << "x";
  }
  std::vector<HANDLE> holders;
  for (const fs::path& file : {held, heldUncommitted}) {
    holders.push_back(CreateFileW(file.wstring().c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(holders.back(), INVALID_HANDLE_VALUE);
  }

  urldownload::ForgetCachedCopies(
      url.c_str(), {target}, {named.wstring(), held.wstring()},
      {uncommitted.wstring(), heldUncommitted.wstring(), othersCopy.wstring()}, kNoLimit);
  for (const HANDLE holder : holders) CloseHandle(holder);
  EXPECT_FALSE(InCache(wideUrl));
  EXPECT_FALSE(InCache(target));
  EXPECT_FALSE(fs::exists(named));
  EXPECT_FALSE(fs::exists(uncommitted));
  EXPECT_TRUE(fs::exists(held)) << "a file someone holds open";
  EXPECT_TRUE(fs::exists(heldUncommitted)) << "a file someone holds open";
  EXPECT_TRUE(InCache(other)) << "another program's entry";
  EXPECT_TRUE(fs::exists(othersCopy)) << "another program's copy";
  DeleteUrlCacheEntryW(other.c_str());
  testsupport::RemoveCacheTestFolder(folder);
}

}  // namespace
