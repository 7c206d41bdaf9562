// The status callback that the Windows build hands the system's URL download
// service: what it asks of the service, and the body length it holds a reply to.

#include "urldownload/urlmon_callback.h"

#include <gtest/gtest.h>
#include <urlmon.h>
#include <windows.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "urldownload/url_download.h"

namespace {

// Holds one reference to a callback and gives it back at the end.
struct DownloadCallbackPtr {
  explicit DownloadCallbackPtr(urldownload::DownloadCallback* callback) : p(callback) {}
  ~DownloadCallbackPtr() { p->Release(); }
  urldownload::DownloadCallback* operator->() const { return p; }
  urldownload::DownloadCallback* p;
};

// The service asks the callback how to bind, passing its own flags in: it gets them
// back, less those that allow an answer from the cache, plus those that make it ask
// the server every time, store nothing and show no window of the service's own (the
// download runs while the program's window is frozen); the binding information comes
// back as a plain GET of the size the service gave.
TEST(UrlmonCallback, BindInfoAsksTheServerEveryTimeSilentlyAndKeepsTheServicesFlags) {
  struct Case {
    const char* name;
    DWORD serviceFlags;
    DWORD expected;
  };
  constexpr DWORD kServerOnly = BINDF_GETNEWESTVERSION | BINDF_NOWRITECACHE |
                                BINDF_PRAGMA_NO_CACHE | BINDF_NO_UI | BINDF_SILENTOPERATION;
  const Case cases[] = {
      {"none", 0, kServerOnly},
      {"synchronous download to a file", BINDF_PULLDATA | BINDF_NEEDFILE | BINDF_FROMURLMON,
       BINDF_PULLDATA | BINDF_NEEDFILE | BINDF_FROMURLMON | kServerOnly},
      {"asynchronous", BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE,
       BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | kServerOnly},
      {"answers from the cache dropped",
       BINDF_OFFLINEOPERATION | BINDF_RESYNCHRONIZE | BINDF_GETFROMCACHE_IF_NET_FAIL |
           BINDF_ENFORCERESTRICTED,
       BINDF_ENFORCERESTRICTED | kServerOnly},
      {"already asked for", kServerOnly, kServerOnly},
  };
  DownloadCallbackPtr callback(urldownload::DownloadCallback::Create({}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD flags = c.serviceFlags;
    BINDINFO info;
    std::memset(&info, 0xAB, sizeof info);
    info.cbSize = sizeof info;
    ASSERT_EQ(callback->GetBindInfo(&flags, &info), S_OK);
    EXPECT_EQ(flags, c.expected);
    EXPECT_EQ(info.cbSize, sizeof info);
    EXPECT_EQ(info.dwBindVerb, static_cast<DWORD>(BINDVERB_GET));
    EXPECT_EQ(info.szExtraInfo, nullptr);
    EXPECT_EQ(info.stgmedData.tymed, static_cast<DWORD>(TYMED_NULL));
    EXPECT_EQ(info.grfBindInfoF, 0u);
    EXPECT_EQ(info.szCustomVerb, nullptr);
    EXPECT_EQ(info.cbstgmedData, 0u);
  }
  DWORD flags = 0;
  EXPECT_EQ(callback->GetBindInfo(&flags, nullptr), E_INVALIDARG);
  BINDINFO info{};
  info.cbSize = sizeof info;
  EXPECT_EQ(callback->GetBindInfo(nullptr, &info), E_INVALIDARG);
}

TEST(UrlmonCallback, DeclaredBodyLengthIsTheLengthTheFileMustHave) {
  struct Case {
    const wchar_t* headers;
    long long expected;
  };
  const Case cases[] = {
      {L"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n", 1000},
      {L"HTTP/1.1 200 OK\r\ncontent-length:0\r\n", 0},
      {L"HTTP/1.1 200 OK\r\nContent-Length:  42 \r\nContent-Encoding: identity\r\n", 42},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\n", 5},
      {L"HTTP/1.1 200 OK\r\nConnection: close\r\n", -1},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n", -1},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Encoding: gzip\r\n", -1},
      {L"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n", -1},
      {L"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n", -1},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 12a\r\n", -1},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n", -1},
      {L"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.headers)));
    EXPECT_EQ(urldownload::DeclaredBodyLength(c.headers), c.expected);
  }
}

// The status of a download from what the service returned and what the callback
// saw: only a success with a body as long as declared is one.
TEST(UrlmonCallback, DownloadStatusTrustsNoErrorPageNoEmptyReplyAndNoShortBody) {
  const struct {
    const char* name;
    HRESULT result;
    DWORD code;
    long long declared;
    unsigned long long size;
    long expected;
  } cases[] = {
      {"a whole body", S_OK, 200, 5, 5, urldownload::kOk},
      {"no length declared", S_OK, 200, -1, 7, urldownload::kOk},
      {"an empty file, declared empty", S_OK, 204, 0, 0, urldownload::kOk},
      {"an error page reported as success", S_OK, 404, 9, 9, urldownload::kObjectNotFound},
      {"credentials asked for", S_OK, 401, 6, 6, urldownload::kAccessDenied},
      {"a server error", E_ABORT, 500, 6, 6, urldownload::kDownloadFailure},
      {"no reply at all", S_OK, 0, -1, 0, urldownload::kDownloadFailure},
      {"a body cut short", S_OK, 200, 1000, 5, urldownload::kDownloadFailure},
      {"a body longer than declared", S_OK, 200, 5, 6, urldownload::kDownloadFailure},
      {"the service's own failure", INET_E_CANNOT_CONNECT, 0, -1, 0, urldownload::kCannotConnect},
      {"a positive status is no success", S_FALSE, 200, 5, 5, urldownload::Status(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(urldownload::DownloadStatus(c.result, c.code, c.declared, c.size), c.expected);
  }
}

// What the child tells its parent: every cache file and redirect target once, and
// each step of the service, a step that repeats at most every interval unless the
// body's bytes received grew by the report's amount.
TEST(UrlmonCallback, ReportsEachNameOnceAndEachStep) {
  using Reported = std::tuple<ULONG, std::optional<ULONG>, std::wstring>;
  std::vector<Reported> reports;
  DownloadCallbackPtr callback(urldownload::DownloadCallback::Create(
      [&reports](ULONG step, std::optional<ULONG> received, std::wstring_view name) {
        reports.emplace_back(step, received, name);
      }));
  constexpr ULONG kStep = urldownload::DownloadCallback::kProgressReportBytes;
  constexpr auto kNone = std::nullopt;
  callback->OnStartBinding(0, nullptr);
  callback->OnProgress(0, 0, BINDSTATUS_SENDINGREQUEST, L"");
  callback->OnProgress(0, 0, BINDSTATUS_REDIRECTING, L"http://127.0.0.1/b.txt");
  callback->OnProgress(8192, 0, BINDSTATUS_BEGINDOWNLOADDATA, L"http://127.0.0.1/b.txt");
  callback->OnProgress(8192, 0, BINDSTATUS_CACHEFILENAMEAVAILABLE, L"C:\\cache\\b[1].txt");
  callback->OnProgress(8192, 0, BINDSTATUS_CACHEFILENAMEAVAILABLE, L"C:\\CACHE\\B[1].TXT");
  callback->OnProgress(0, 0, BINDSTATUS_CACHEFILENAMEAVAILABLE, nullptr);
  callback->OnProgress(kStep, 0, BINDSTATUS_DOWNLOADINGDATA, L"");
  callback->OnProgress(kStep + 1, 0, BINDSTATUS_DOWNLOADINGDATA, L"");
  callback->OnProgress(2 * kStep + 1, 0, BINDSTATUS_DOWNLOADINGDATA, L"");
  for (int i = 0; i < 5; ++i) callback->OnDataAvailable(0, 0, nullptr, nullptr);
  const std::vector<Reported> expected = {
      {0, kNone, L""},
      {BINDSTATUS_SENDINGREQUEST, kNone, L""},
      {BINDSTATUS_REDIRECTING, kNone, L"http://127.0.0.1/b.txt"},
      {BINDSTATUS_BEGINDOWNLOADDATA, 8192, L""},
      {BINDSTATUS_CACHEFILENAMEAVAILABLE, kNone, L"C:\\cache\\b[1].txt"},
      {BINDSTATUS_DOWNLOADINGDATA, kStep, L""},
      {BINDSTATUS_DOWNLOADINGDATA, 2 * kStep + 1, L""},
  };
  // A repeat within the interval counts once, unless the machine stalled for it.
  ASSERT_GE(reports.size(), expected.size());
  std::vector<Reported> firsts;
  for (const Reported& report : reports) {
    if (std::get<0>(report) != BINDSTATUS_DOWNLOADINGDATA || std::get<1>(report) != kStep + 1) {
      firsts.push_back(report);
    }
  }
  ASSERT_GE(firsts.size(), expected.size());
  EXPECT_EQ(std::vector(firsts.begin(), firsts.begin() + expected.size()), expected);
  for (std::size_t i = expected.size(); i < firsts.size(); ++i) {
    EXPECT_EQ(std::get<0>(firsts[i]), static_cast<ULONG>(BINDSTATUS_DOWNLOADINGDATA));
    EXPECT_EQ(std::get<1>(firsts[i]), kNone);
  }
}

}  // namespace
