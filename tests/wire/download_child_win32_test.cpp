// The Windows download in its child process: once the download has answered,
// nothing it started reads or writes any more, and the next one is its own.

// before windows.h, which gtest.h includes
#include <winsock2.h>
// after winsock2.h
#include <gtest/gtest.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "download_child_test_hook.h"
#include "file_contents.h"
#include "loopback.h"
#include "scripted_server.h"
#include "socket_shim.h"
#include "temp_dir.h"
#include "url_cache.h"
#include "urldownload/child_process_win32.h"
#include "urldownload/download_watch.h"
#include "urldownload/staged_file.h"
#include "urldownload/url_download.h"
#include "wine.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

using Clock = std::chrono::steady_clock;
using urldownload::DownloadWatch;

// The download's children this process started that are still there: starts of this
// program's own executable. (Wine may start its desktop process, explorer.exe, as a
// child of the first process that looks at the windows.)
int ChildProcesses() {
  char self[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return -1;
  const std::string selfName = fs::path(self).filename().string();
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ParentProcessID == GetCurrentProcessId() &&
        _stricmp(entry.szExeFile, selfName.c_str()) == 0) {
      const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
      if (process != nullptr) {
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) ++count;
        CloseHandle(process);
      }
    }
  }
  CloseHandle(snapshot);
  return count;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A body without end at full speed: once the download has given up, the server sees
// its connection end, no process of the download is left, nothing stays in the
// service's cache or beside the file, and the next download of the same URL, right
// after, is answered by the server with the whole file.
TEST(DownloadChild, AGiveUpEndsEverythingAndTheNextRunIsItsOwn) {
  TempDir tmp("download_child");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path dest = tmp.Path() / "metoda1.txt";
  std::ofstream(dest, std::ios::binary) << "earlier";
  std::random_device random;
  const std::string stem = "endless" + std::to_string(random());
  const std::string body = PatternBytes(300000);
  ScriptedServer server({{ReadRequest(), Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"),
                          Flood(PatternBytes(64 * 1024))},
                         {ReadRequest(), Send(OkReply(body)), Close()}});
  const std::string url = LoopbackUrl(server.Port(), "/" + stem + ".txt");

  EXPECT_NE(
      urldownload::DownloadToFile(url.c_str(), dest.string().c_str(), {.transferTimeoutMs = 2000}),
      urldownload::kOk);
  const auto answered = Clock::now();
  EXPECT_EQ(ChildProcesses(), 0);
  bool ended = false;
  while (!ended && Clock::now() - answered < std::chrono::seconds(10)) {
    ended = !server.Connections().empty() && server.Connections()[0].done;
    if (!ended) Sleep(50);
  }
  EXPECT_TRUE(ended) << "the server still sends 10 s after the answer";
  EXPECT_EQ(ReadAll(dest), "earlier");
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"metoda1.txt"});
  const auto cached = FilesStartingWith(CacheFolder(), stem);
  EXPECT_TRUE(cached.empty()) << cached.front().string();

  EXPECT_EQ(urldownload::DownloadToFile(url.c_str(), dest.string().c_str()), urldownload::kOk);
  EXPECT_EQ(ReadAll(dest), body);
  EXPECT_EQ(ChildProcesses(), 0);
}

// A body that keeps arriving for longer than the no-progress time is no stall, even
// where the service calls back only until the body begins.
TEST(DownloadChild, ABodyThatKeepsArrivingIsNoStall) {
  TempDir tmp("download_child_steady");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path dest = tmp.Path() / "metoda1.txt";
  constexpr int kPieces = 40;
  const std::string piece = PatternBytes(64 * 1024);
  Script script{ReadRequest(),
                Send("HTTP/1.1 200 OK\r\nContent-Length: " +
                     std::to_string(kPieces * piece.size()) + "\r\nConnection: close\r\n\r\n")};
  for (int i = 0; i < kPieces; ++i) {
    script.push_back(Send(piece));
    script.push_back(Pause(100));
  }
  script.push_back(Close());
  ScriptedServer server({script});
  const std::string url = LoopbackUrl(server.Port(), "/testy/metoda1.txt");
  urldownload::Limits limits;
  limits.noProgressMs = 1500;  // the body takes some 4 s
  EXPECT_EQ(urldownload::DownloadToFile(url.c_str(), dest.string().c_str(), limits),
            urldownload::kOk);
  std::string expected;
  for (int i = 0; i < kPieces; ++i) expected += piece;
  EXPECT_EQ(ReadAll(dest), expected);
}

// On a small volume (P1_SMALL_VOLUME names its root, e.g. "T:\", set by the test
// run): a body without end stops before the free space falls below the volume's
// reserve, leaving no temporary file, and a file that fits is still downloaded whole.
// The body comes without a length and with one of a file server's huge file: the
// service may then write its cache file without naming it until the end, and the
// destination must still keep room for the copy of it.
TEST(DownloadChild, TheDiskKeepsItsReserve) {
  const char* root = std::getenv("P1_SMALL_VOLUME");
  if (root == nullptr || *root == '\0') GTEST_SKIP() << "no small volume (P1_SMALL_VOLUME)";
  for (const std::string length : {"", "Content-Length: 1099511627776\r\n"}) {
    SCOPED_TRACE(length);
    const fs::path folder = fs::path(root) / ("p1reserve" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    const fs::path dest = folder / "metoda1.txt";
    ULARGE_INTEGER available{}, total{};
    ASSERT_TRUE(GetDiskFreeSpaceExA(folder.string().c_str(), &available, &total, nullptr));
    const std::uint64_t reserve = urldownload::ReservedSpace(total.QuadPart);
    const std::string fits =
        PatternBytes(static_cast<std::size_t>((available.QuadPart - reserve) / 4));

    ScriptedServer server(
        {{ReadRequest(), Send("HTTP/1.1 200 OK\r\n" + length + "Connection: close\r\n\r\n"),
          Flood(PatternBytes(64 * 1024))},
         {ReadRequest(), Send(OkReply(fits)), Close()}});
    const std::string url = LoopbackUrl(server.Port(), "/testy/metoda1.txt");
    // The free space, looked at every few milliseconds while the download runs.
    std::atomic<bool> running{true};
    std::uint64_t lowest = available.QuadPart;
    std::thread watcher([&] {
      while (running) {
        ULARGE_INTEGER now{};
        if (GetDiskFreeSpaceExA(folder.string().c_str(), &now, nullptr, nullptr)) {
          lowest = std::min<std::uint64_t>(lowest, now.QuadPart);
        }
        Sleep(5);
      }
    });
    // No progress for 10 s would end the download otherwise.
    const long status = urldownload::DownloadToFile(
        url.c_str(), dest.string().c_str(), {.transferTimeoutMs = 20000, .noProgressMs = 10000});
    running = false;
    watcher.join();
    std::printf("[ measure  ] free space: %llu before, lowest %llu, reserve %llu\n",
                static_cast<unsigned long long>(available.QuadPart),
                static_cast<unsigned long long>(lowest), static_cast<unsigned long long>(reserve));
    EXPECT_EQ(status, urldownload::kMediumFull);
    EXPECT_GE(lowest, reserve);
    EXPECT_TRUE(Names(folder).empty());

    EXPECT_EQ(urldownload::DownloadToFile(url.c_str(), dest.string().c_str()), urldownload::kOk);
    EXPECT_EQ(ReadAll(dest), fits);
    fs::remove_all(folder);
  }
}

// Sets an environment variable of this process while the object lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    SetEnvironmentVariableA(name, value.c_str());
  }
  ~ScopedVariable() { SetEnvironmentVariableA(name_, nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
};

// Adds the title of WINDOW to the list FOUND points to when another process shows it.
// The system calls it with its own calling convention, which a lambda does not have
// on x86.
BOOL CALLBACK AddOthersTitle(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() && IsWindowVisible(window)) {
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    reinterpret_cast<std::vector<std::string>*>(found)->push_back(title);
  }
  return TRUE;
}

// The titles of the visible top-level windows of other processes.
std::vector<std::string> OthersWindows() {
  std::vector<std::string> titles;
  EnumWindows(AddOthersTitle, reinterpret_cast<LPARAM>(&titles));
  return titles;
}

// The full path of this program.
std::wstring ProgramPath() {
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  return program;
}

// A fault in the child ends it at once as a failure: no fault box of the system's
// holds it (and the download) until the bound, and no window is left.
TEST(DownloadChild, AFaultInTheChildFailsTheDownloadAtOnceWithoutAWindow) {
  TempDir tmp("download_child_fault");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path dest = tmp.Path() / "metoda1.txt";
  ScriptedServer server({{ReadRequest(), Send(OkReply("never asked")), Close()}});
  const auto windowsBefore = OthersWindows();
  long status = urldownload::kOk;
  {
    const ScopedVariable fault("P1_TEST_CHILD_FAULT", "1");
    status = urldownload::DownloadToFile(LoopbackUrl(server.Port(), "/testy/metoda1.txt").c_str(),
                                         dest.string().c_str(), {.transferTimeoutMs = 60000});
  }
  // 32-bit wine under user-mode emulation (qemu-i386) reports this access violation as
  // an illegal instruction: the emulated signal does not say which trap it was.
  if (!(testsupport::UnderWine() &&
        static_cast<DWORD>(status) == static_cast<DWORD>(EXCEPTION_ILLEGAL_INSTRUCTION))) {
    EXPECT_EQ(static_cast<DWORD>(status), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
  }
  EXPECT_EQ(OthersWindows(), windowsBefore);
  EXPECT_EQ(ChildProcesses(), 0);
  EXPECT_FALSE(fs::exists(dest));
}

// The child inherits the two ends of its pipes and nothing else of the program's:
// not an inheritable file, not a socket (which would keep a connection of the
// program's open for as long as the child runs).
TEST(DownloadChild, InheritsNoOtherHandleOfTheProgram) {
  TempDir tmp("download_child_handles");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path dest = tmp.Path() / "metoda1.txt";
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const HANDLE file = CreateFileA((tmp.Path() / "held.txt").string().c_str(), GENERIC_WRITE, 0,
                                  &inheritable, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  StartSockets();
  const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(socket, INVALID_SOCKET);
  ASSERT_TRUE(SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT,
                                   HANDLE_FLAG_INHERIT));
  const struct {
    const char* name;
    HANDLE handle;
  } cases[] = {{"file", file}, {"socket", reinterpret_cast<HANDLE>(socket)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server({{ReadRequest(), Send(OkReply("fetched")), Close()}});
    const ScopedVariable probe("P1_TEST_CHILD_HANDLE",
                               std::to_string(reinterpret_cast<std::uintptr_t>(c.handle)));
    const long status =
        urldownload::DownloadToFile(LoopbackUrl(server.Port(), "/testy/metoda1.txt").c_str(),
                                    dest.string().c_str(), {.transferTimeoutMs = 30000});
    EXPECT_NE(status, testsupport::kHandleInherited) << "the child has the program's " << c.name;
    EXPECT_EQ(status, urldownload::kOk);
  }
  closesocket(socket);
  CloseHandle(file);
}

// Runs the test program with arguments and the variables the test has set, its
// output into output; the exit code, or nothing when it did not end within 60 s.
std::optional<DWORD> RunProgram(const std::wstring& arguments, const fs::path& output) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const HANDLE out = CreateFileW(output.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                 &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return std::nullopt;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  const std::wstring program = ProgramPath();
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  PROCESS_INFORMATION info{};
  const bool started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
  CloseHandle(out);
  if (!started) return std::nullopt;
  const DWORD waited = WaitForSingleObject(info.hProcess, 60000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 1);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  if (waited != WAIT_OBJECT_0) return std::nullopt;
  return code;
}

// A start with the child's marker on a command line that is otherwise unusable (too
// few or too many arguments, handles that are no pipe or no process) ends at once
// with a failure: it neither runs the program (here: the tests) nor waits for ever.
TEST(DownloadChild, AnUnusableChildCommandLineEndsTheStartAtOnce) {
  TempDir tmp("download_child_command_line");
  ASSERT_FALSE(tmp.Path().empty());
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE pipeRead = nullptr, pipeWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&pipeRead, &pipeWrite, &inheritable, 0));
  const std::wstring pipe = std::to_wstring(reinterpret_cast<std::uintptr_t>(pipeWrite));
  HANDLE self = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                              SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0));
  const std::wstring process = std::to_wstring(reinterpret_cast<std::uintptr_t>(self));
  const std::wstring rest = L" http://127.0.0.1:9/x.txt C:\\x\\y.part";
  const std::wstring lines[] = {
      L"--urldownload-child",
      L"--urldownload-child garbage",
      L"--urldownload-child 1 2" + rest,
      L"--urldownload-child " + pipe + L" " + pipe + rest,
      L"--urldownload-child " + process + L" " + process + rest,
      L"--urldownload-child " + pipe + L" " + process + rest + L" extra",
  };
  // Were the start taken for the program's, it would list the tests it has.
  const ScopedVariable noTests("GTEST_FILTER", "NoSuchTest");
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    SCOPED_TRACE(i);
    const fs::path output = tmp.Path() / ("output" + std::to_string(i) + ".txt");
    const std::optional<DWORD> code = RunProgram(lines[i], output);
    ASSERT_TRUE(code.has_value()) << "the start waits for ever";
    EXPECT_EQ(*code, static_cast<DWORD>(urldownload::kFail));
    EXPECT_EQ(ReadAll(output), "") << "the start ran the program";
  }
  CloseHandle(self);
  CloseHandle(pipeRead);
  CloseHandle(pipeWrite);
}

// A child whose parent ends, however it ends, ends too, even in the middle of a
// download that has stalled and reports nothing.
TEST(DownloadChild, EndsItselfWhenItsParentEnds) {
  TempDir tmp("download_child_orphan");
  ASSERT_FALSE(tmp.Path().empty());
  ScriptedServer server({{ReadRequest(), HoldOpen(60000)}});
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE pipeRead = nullptr, pipeWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&pipeRead, &pipeWrite, &inheritable, 64 * 1024));
  // A stand-in for the parent: a suspended copy of this program.
  const std::wstring program = ProgramPath();
  std::wstring standInLine = L"\"" + program + L"\" --gtest_list_tests";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION standIn{};
  ASSERT_TRUE(CreateProcessW(program.c_str(), standInLine.data(), nullptr, nullptr, FALSE,
                             CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                             &standIn));
  HANDLE parent = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), standIn.hProcess, GetCurrentProcess(), &parent,
                              SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0));
  const std::string url = LoopbackUrl(server.Port(), "/testy/metoda1.txt");
  std::wstring childLine = urldownload::ChildCommandLine(
      program, {pipeWrite, parent, std::wstring(url.begin(), url.end()),
                (tmp.Path() / ".metoda1.txt.AbC123.part").wstring()});
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessW(program.c_str(), childLine.data(), nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child));
  // Once the request has come, the download waits on the stalled server.
  const auto started = Clock::now();
  while (server.Connections().empty() && Clock::now() - started < std::chrono::seconds(60)) {
    Sleep(50);
  }
  EXPECT_FALSE(server.Connections().empty()) << "the child never asked the server";
  TerminateProcess(standIn.hProcess, 1);
  const DWORD waited = WaitForSingleObject(child.hProcess, 30000);
  EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "the child outlives its parent";
  if (waited != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 1);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  EXPECT_EQ(code, static_cast<DWORD>(urldownload::kFail));
  for (const HANDLE h : {child.hThread, child.hProcess, standIn.hThread, standIn.hProcess, parent,
                         pipeRead, pipeWrite}) {
    CloseHandle(h);
  }
}

// The answer comes by the deadline from the press plus the margin the program states,
// whatever holds the download: a server that never answers, a body without end, a
// child that never starts the service. The deadlines here are short, and the check
// allows the test's own process generous time on a loaded machine.
TEST(DownloadChild, TheAnswerComesByTheDeadline) {
  TempDir tmp("download_child_deadline");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path dest = tmp.Path() / "metoda1.txt";
  const struct {
    const char* name;
    Script script;
    const char* hang;
  } cases[] = {
      {"a server that never answers", {ReadRequest(), HoldOpen(60000)}, nullptr},
      {"a body without end",
       {ReadRequest(), Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"),
        Flood(PatternBytes(16 * 1024), 20)},
       nullptr},
      {"a child that never starts the service", {ReadRequest(), HoldOpen(60000)}, "1"},
  };
  constexpr auto kDeadline = std::chrono::milliseconds(2000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server({c.script});
    std::optional<ScopedVariable> hang;
    if (c.hang != nullptr) hang.emplace("P1_TEST_CHILD_HANG", c.hang);
    const auto start = Clock::now();
    const long status = urldownload::DownloadToFile(
        LoopbackUrl(server.Port(), "/testy/metoda1.txt").c_str(), dest.string().c_str(),
        {.transferTimeoutMs = static_cast<long>(kDeadline.count()), .noProgressMs = 60000});
    const auto took = Clock::now() - start;
    EXPECT_EQ(status, urldownload::kConnectionTimeout);
    std::printf(
        "[ measure  ] answered after %lld ms (deadline %lld ms)\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
        static_cast<long long>(kDeadline.count()));
    // Within the start allowance too, which a child that never starts would wait for
    // were the deadline counted from the child's first report.
    EXPECT_LT(took, std::min<Clock::duration>(kDeadline + DownloadWatch::kAnswerMargin,
                                              DownloadWatch::kStartAllowance));
    EXPECT_EQ(ChildProcesses(), 0);
    EXPECT_FALSE(fs::exists(dest));
  }
}

BOOL CALLBACK AddOthersDialog(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char type[64] = {};
  GetClassNameA(window, type, sizeof type);
  if (process != GetCurrentProcessId() && std::string(type) == "#32770") {
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    reinterpret_cast<std::vector<std::string>*>(found)->push_back(title);
  }
  return TRUE;
}

// abort() in the child, in a program with windows, shows no box of the C runtime's
// (not even one hidden by the child's start, which would hold the download until its
// bound): the child ends at once as a failure. The tests under wine run without a
// display, where no box can open: only Windows shows that part
// (docs/windows-checklist.md).
TEST(DownloadChild, AnAbortInTheChildFailsAtOnceWithoutAWindow) {
  TempDir tmp("download_child_abort");
  ASSERT_FALSE(tmp.Path().empty());
  ScriptedServer server({{ReadRequest(), Send(OkReply("never asked")), Close()}});
  std::vector<std::string> before;
  EnumWindows(AddOthersDialog, reinterpret_cast<LPARAM>(&before));
  // The dialogs of other processes, visible or not, while the download runs.
  std::atomic<bool> running{true};
  std::vector<std::string> boxes;
  std::thread watcher([&] {
    while (running) {
      std::vector<std::string> now;
      EnumWindows(AddOthersDialog, reinterpret_cast<LPARAM>(&now));
      for (const std::string& title : now) {
        if (std::find(before.begin(), before.end(), title) == before.end() &&
            std::find(boxes.begin(), boxes.end(), title) == boxes.end()) {
          boxes.push_back(title);
        }
      }
      Sleep(10);
    }
  });
  long status = urldownload::kOk;
  {
    const ScopedVariable fault("P1_TEST_CHILD_FAULT", "abort");
    status = urldownload::DownloadToFile(LoopbackUrl(server.Port(), "/testy/metoda1.txt").c_str(),
                                         (tmp.Path() / "metoda1.txt").string().c_str(),
                                         {.transferTimeoutMs = 60000});
  }
  running = false;
  watcher.join();
  EXPECT_EQ(status, urldownload::kFail);
  EXPECT_TRUE(boxes.empty()) << "a box: " << boxes.front();
  EXPECT_EQ(ChildProcesses(), 0);
}

// Two downloads of the same URL at once (two copies of the program, here two
// threads): each takes only what its own service named, so one that stalls fails at
// its bound, the other gets its body meanwhile, and no copy of either stays in the
// cache.
TEST(DownloadChild, TwoDownloadsOfTheSameUrlAtOnceEachKeepTheirOwn) {
  TempDir tmp("download_child_two");
  ASSERT_FALSE(tmp.Path().empty());
  std::random_device random;
  const std::string stem = "twice" + std::to_string(random());
  ScriptedServer server(
      {{ReadRequest(),
        Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + PatternBytes(50000)),
        HoldOpen(60000)},
       {ReadRequest(), Send(OkReply("second")), Close()}});
  const std::string url = LoopbackUrl(server.Port(), "/" + stem + ".txt");
  long first = urldownload::kOk;
  std::thread stalled([&] {
    first = urldownload::DownloadToFile(url.c_str(), (tmp.Path() / "first.txt").string().c_str(),
                                        {.transferTimeoutMs = 60000, .noProgressMs = 3000});
  });
  const auto started = Clock::now();
  while (server.Connections().empty() && Clock::now() - started < std::chrono::seconds(60)) {
    Sleep(20);
  }
  const long second = urldownload::DownloadToFile(
      url.c_str(), (tmp.Path() / "second.txt").string().c_str(), {.transferTimeoutMs = 60000});
  stalled.join();
  EXPECT_EQ(first, urldownload::kConnectionTimeout);
  EXPECT_EQ(second, urldownload::kOk);
  EXPECT_EQ(ReadAll(tmp.Path() / "second.txt"), "second");
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"second.txt"});
  const auto cached = FilesStartingWith(CacheFolder(), stem);
  EXPECT_TRUE(cached.empty()) << cached.front().string();
}

// A program that runs inside a job of someone else's (a launcher's, a scheduled
// task's) still downloads, and still ends the child at the answer, whether that job
// lets the child leave it for the program's own or not.
TEST(DownloadChild, RunsInsideAJobOfSomeoneElses) {
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  ASSERT_NE(job, nullptr);
  // Once in a job, this test process stays there: the test runs in a process of its
  // own (ctest), or last.
  ASSERT_TRUE(AssignProcessToJobObject(job, GetCurrentProcess()));
  TempDir tmp("download_child_job");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path dest = tmp.Path() / "metoda1.txt";
  for (const DWORD limits : {DWORD{0}, DWORD{JOB_OBJECT_LIMIT_BREAKAWAY_OK}}) {
    SCOPED_TRACE(limits == 0 ? "no way out of the job" : "the job lets children leave");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags = limits;
    ASSERT_TRUE(
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info));
    ScriptedServer server({{ReadRequest(), Send(OkReply("in a job")), Close()},
                           {ReadRequest(), Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"),
                            Flood(PatternBytes(64 * 1024), 5)}});
    const std::string url = LoopbackUrl(server.Port(), "/testy/metoda1.txt");
    EXPECT_EQ(urldownload::DownloadToFile(url.c_str(), dest.string().c_str(),
                                          {.transferTimeoutMs = 30000}),
              urldownload::kOk);
    EXPECT_EQ(ReadAll(dest), "in a job");
    EXPECT_EQ(urldownload::DownloadToFile(url.c_str(), dest.string().c_str(),
                                          {.transferTimeoutMs = 2000}),
              urldownload::kConnectionTimeout);
    EXPECT_EQ(ChildProcesses(), 0);
  }
  CloseHandle(job);
}

// A file of the name the service gives the download's cache file, made by someone
// else, held open and growing: its growth is no progress of the download's, and a
// failed download leaves it where it is.
TEST(DownloadChild, AnotherProgramsFileInTheCacheIsNotTheDownloads) {
  TempDir tmp("download_child_decoy");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path cache = CacheFolder();
  ASSERT_FALSE(cache.empty());
  std::random_device random;
  const fs::path folder = cache / ("P1DECOY" + std::to_string(random()));
  fs::create_directories(folder);
  const fs::path decoy = folder / "metoda1[7].txt";
  const HANDLE held =
      CreateFileW(decoy.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::atomic<bool> growing{true};
  std::thread grower([&] {
    const std::string piece = PatternBytes(4096);
    while (growing) {
      DWORD written = 0;
      WriteFile(held, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr);
      Sleep(100);
    }
  });
  ScriptedServer server(
      {{ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n"), HoldOpen(60000)}});
  const auto start = Clock::now();
  const long status =
      urldownload::DownloadToFile(LoopbackUrl(server.Port(), "/testy/metoda1.txt").c_str(),
                                  (tmp.Path() / "metoda1.txt").string().c_str(),
                                  {.transferTimeoutMs = 60000, .noProgressMs = 2000});
  const auto took = Clock::now() - start;
  growing = false;
  grower.join();
  CloseHandle(held);
  EXPECT_EQ(status, urldownload::kConnectionTimeout);
  EXPECT_TRUE(fs::exists(decoy));
  // Without progress the download ends 2 s after its last report, long before the
  // 60 s that the growth of the other file would keep it going.
  EXPECT_LT(took, std::chrono::seconds(40));
  RemoveCacheTestFolder(folder);
}

}  // namespace
