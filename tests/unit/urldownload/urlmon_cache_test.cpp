// The names of the files the system's URL download service keeps in its cache.

#include "urldownload/urlmon_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The names the service gives its cache file of a URL, and names that only look alike.
TEST(CacheFileName, IsTheUrlsFileNameWithACounter) {
  const struct {
    const wchar_t* file;
    const char* url;
    bool matches;
  } cases[] = {
      {L"metoda1[0].txt", "http://localhost/testy/metoda1.txt", true},
      {L"METODA1[12].TXT", "http://localhost/testy/metoda1.txt", true},
      {L"metoda1[3]", "http://localhost/testy/metoda1.txt", true},  // still being written
      {L"metoda1[1].txt", "http://localhost/testy/metoda1.txt?x=1#top", true},
      {L"file[2]", "http://host/file", true},
      {L"metoda1.txt", "http://localhost/testy/metoda1.txt", false},
      {L"metoda1[].txt", "http://localhost/testy/metoda1.txt", false},
      {L"metoda1[1a].txt", "http://localhost/testy/metoda1.txt", false},
      {L"metoda1[1].html", "http://localhost/testy/metoda1.txt", false},
      {L"metoda12[1].txt", "http://localhost/testy/metoda1.txt", false},
      {L"xmetoda1[1].txt", "http://localhost/testy/metoda1.txt", false},
      {L"metoda1[1", "http://localhost/testy/metoda1.txt", false},
      {L"[1]", "http://localhost/", false},  // a URL without a file name
  };
  for (const auto& c : cases) {
    EXPECT_EQ(urldownload::IsCacheFileNameOf(c.file, c.url), c.matches)
        << c.url << ", case " << (&c - cases);
  }
}

}  // namespace
