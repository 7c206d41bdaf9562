// Metoda 1 run from a folder whose name the ANSI code page cannot spell: the file
// lands beside the program and the answer is the network's, as in a folder it can
// spell. The test program copies itself into such folders and runs the copy, which
// runs Metoda 1 from there (Method1FromItsFolder.DISABLED_RunsMethod1).

// before windows.h, which gtest.h includes
#include <winsock2.h>
// after winsock2.h
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "connectivity/method1.h"
#include "file_contents.h"
#include "loopback.h"
#include "scripted_server.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

constexpr char kUrlVariable[] = "P1_TEST_METHOD1_URL";

// Runs in the copy only: Metoda 1 as the window runs it, from the program's own path.
TEST(Method1FromItsFolder, DISABLED_RunsMethod1) {
  const char* url = std::getenv(kUrlVariable);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(RunMethod1(Method1Destination(), url), "Dziala");
}

// Runs program with the copy's test and the URL; its exit code, or -1.
long RunCopy(const fs::path& program, const std::string& url) {
  SetEnvironmentVariableA(kUrlVariable, url.c_str());
  std::wstring commandLine = L"\"" + program.wstring() +
                             L"\" --gtest_also_run_disabled_tests"
                             L" --gtest_filter=Method1FromItsFolder.DISABLED_RunsMethod1";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const bool started =
      CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                     CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
  SetEnvironmentVariableA(kUrlVariable, nullptr);
  if (!started) return -1;
  if (WaitForSingleObject(info.hProcess, 100000) != WAIT_OBJECT_0) {
    TerminateProcess(info.hProcess, 1);
  }
  DWORD code = 1;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return static_cast<long>(code);
}

TEST(Method1FromItsFolder, TheFileLandsBesideTheProgramWhateverTheFoldersName) {
  BypassProxyForLoopback();
  std::printf("[ measure  ] ANSI code page %u\n", GetACP());
  const struct {
    const char* name;
    const wchar_t* folder;
    const wchar_t* lookAlike;  // a folder named as the ANSI code page spells folder
  } cases[] = {
      {"Latin, inside code page 1252", L"Caf\u00e9", nullptr},
      {"Cyrillic and Greek, outside it",
       L"\u0422\u0435\u0441\u0442-\u0394\u03bf\u03ba\u03b9\u03bc\u03ae", nullptr},
      {"Polish, spelt best-fit as another folder's name", L"Za\u017c\u00f3\u0142\u0107",
       L"Zaz\u00f3lc"},
  };
  wchar_t self[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp("method1_folder");
    ASSERT_FALSE(tmp.Path().empty());
    const fs::path folder = tmp.Path() / c.folder;
    fs::create_directories(folder);
    if (c.lookAlike != nullptr) fs::create_directories(tmp.Path() / c.lookAlike);
    const fs::path program = folder / "Project1.exe";
    ASSERT_TRUE(CopyFileW(self, program.wstring().c_str(), TRUE));
    ScriptedServer server({{ReadRequest(), Send(OkReply("beside")), Close()}});
    EXPECT_EQ(RunCopy(program, LoopbackUrl(server.Port(), "/testy/metoda1.txt")), 0)
        << "Metoda 1 said \"Nie dziala\" (or the copy did not run)";
    EXPECT_EQ(ReadAll(folder / "metoda1.txt"), "beside");
    if (c.lookAlike != nullptr) {
      EXPECT_FALSE(fs::exists(tmp.Path() / c.lookAlike / "metoda1.txt"));
    }
    EXPECT_EQ(server.Connections().size(), 1u);
  }
}

}  // namespace
