#pragma once

// The Windows download inside one process (url_download_urlmon.cpp): the system's
// URL download service on a worker thread, watched by a watchdog. The program runs
// it in a child process of its own (download_child_win32.cpp), which the parent
// ends at its bound.

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "urldownload/url_download.h"
#include "urldownload/urlmon_callback.h"

namespace urldownload {

// Downloads url into the file path (the staged file, which the service writes by
// name) within limits and returns the status. report hears of each cache file and
// redirect target as the service names it. Returns as soon as a bound has ended the
// download; a download that goes on is left to its thread, which the caller ends with
// its process.
long DownloadHere(const std::string& url, const std::string& path, const Limits& limits,
                  DownloadCallback::NameReport report);

// The size of the file at path; 0 when it cannot be read.
unsigned long long FileSize(const std::string& path);
unsigned long long FileSize(const std::wstring& path);

}  // namespace urldownload
