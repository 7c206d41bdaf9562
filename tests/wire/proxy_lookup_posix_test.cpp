// The download asks the system's proxy resolver the way to the server, through the
// look-up's helper beside the test program: a GNOME desktop's settings (read through
// GSettings' keyfile back end from a folder of the test's own) with the scripted servers
// on 127.0.0.1 as the test server, the proxy and the configuration script's server. The
// look-up is bounded: a script that never arrives, or never ends, fails the download at
// its bound and leaves no process behind. Where the system has no resolver the helper
// says why, once in a run, and the environment's proxy carries the download.

#include "urldownload/proxy_lookup_posix.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_contents.h"
#include "loopback.h"
#include "scripted_server.h"
#include "temp_dir.h"
#include "urldownload/proxy_lookup_status.h"
#include "urldownload/url_download.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// Sets environment variables for the life of the object and puts back what was there.
class EnvironmentChange {
 public:
  void Set(const char* name, const std::string& value) {
    Remember(name);
    setenv(name, value.c_str(), 1);
  }
  void Unset(const char* name) {
    Remember(name);
    unsetenv(name);
  }
  ~EnvironmentChange() {
    for (const auto& [name, value] : old_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  void Remember(const char* name) {
    if (old_.count(name) != 0) return;
    const char* value = std::getenv(name);
    old_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> old_;
};

// A process as /proc/<pid>/stat tells it.
struct ProcessIds {
  pid_t pid = 0;
  char state = 0;  // 'Z' once it has ended and waits to be collected
  pid_t parent = 0;
  pid_t group = 0;
};

// The processes of the system, but for those that end while they are read.
std::vector<ProcessIds> Processes() {
  std::vector<ProcessIds> processes;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // The command's name, in parentheses, may hold anything but ends at the last ')'.
    const std::string stat = ReadAll(entry.path() / "stat");
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;
    ProcessIds ids;
    ids.pid = static_cast<pid_t>(std::stol(name));
    std::istringstream fields(stat.substr(end + 1));
    if (fields >> ids.state >> ids.parent >> ids.group) processes.push_back(ids);
  }
  return processes;
}

// How many processes of look-ups still run. A look-up runs in a process group of its
// own, led by the helper, a child of this process; and this process is its
// descendants' subreaper (DesktopProxyTest), so a process of a look-up whose parent
// has ended becomes its child, still in the look-up's group. Every look-up group with
// a process left so has one among this process's children; the ended ones among
// those are collected here.
int LookupProcessesLeft() {
  const std::vector<ProcessIds> processes = Processes();
  std::set<pid_t> lookups;
  for (const ProcessIds& process : processes) {
    if (process.parent != getpid() || process.group == getpgrp()) continue;
    lookups.insert(process.group);
    if (process.state == 'Z') waitpid(process.pid, nullptr, WNOHANG);
  }
  int count = 0;
  for (const ProcessIds& process : processes) {
    if (process.state != 'Z' && lookups.count(process.group) != 0) ++count;
  }
  return count;
}

// Waits (bounded) until no process of a look-up is left; true when none is.
bool NoLookupProcessLeft() {
  for (int i = 0; i < 200; ++i) {
    if (LookupProcessesLeft() == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// A configuration script's server's reply.
std::string ScriptReply(const std::string& script) {
  return OkReply(script, "Content-Type: application/x-ns-proxy-autoconfig\r\n");
}

// A GNOME session whose proxy settings the test writes.
class DesktopProxyTest : public testing::Test {
 protected:
  void SetUp() override {
    void* library = dlopen("libproxy.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) GTEST_SKIP() << "libproxy is not installed (scripts/install-deps.sh)";
    dlclose(library);
    ASSERT_FALSE(tmp_.Path().empty());
    fs::create_directories(tmp_.Path() / "config" / "glib-2.0" / "settings");
    dest_ = tmp_.Path() / "metoda1.txt";
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
          "NO_PROXY", "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "XDG_SESSION_DESKTOP",
          "GNOME_DESKTOP_SESSION_ID", "LD_LIBRARY_PATH"}) {
      environment_.Unset(name);
    }
    // The loopback bypass the other download tests use: a desktop's proxy overrides it.
    environment_.Set("no_proxy", "127.0.0.1,localhost");
    environment_.Set("GSETTINGS_BACKEND", "keyfile");
    environment_.Set("XDG_CONFIG_HOME", (tmp_.Path() / "config").string());
    // A GNOME session as libproxy 0.4 and 0.5 each recognise one.
    environment_.Set("DESKTOP_SESSION", "gnome");
    environment_.Set("XDG_CURRENT_DESKTOP", "GNOME");
    // What a look-up leaves behind becomes this process's child (LookupProcessesLeft).
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  }

  void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }

  // A folder whose libproxy.so.1 cannot be loaded, for LD_LIBRARY_PATH: the system
  // without its resolver, as the helper sees it.
  std::string NoResolverFolder() {
    const fs::path folder = tmp_.Path() / "no-resolver";
    fs::create_directories(folder);
    std::ofstream(folder / "libproxy.so.1") << "";
    return folder.string();
  }

  // Writes GNOME's proxy settings (the keyfile's [system/proxy...] groups).
  void Settings(const std::string& keyfile) {
    std::ofstream(tmp_.Path() / "config" / "glib-2.0" / "settings" / "keyfile") << keyfile;
  }

  static std::string Url(const ScriptedServer& server) {
    return LoopbackUrl(server.Port(), "/testy/metoda1.txt");
  }

  TempDir tmp_{"proxy_lookup_test"};
  EnvironmentChange environment_;
  fs::path dest_;
};

struct WayCase {
  const char* name;
  // GNOME's settings; @PROXY@ and @PAC@ stand for the ports of the proxy and of the
  // configuration script's server.
  const char* settings;
  const char* script;     // the configuration script the script's server serves
  bool environmentProxy;  // http_proxy names the proxy, and no_proxy is unset
  bool throughProxy;      // else straight to the test server
};

constexpr char kManual[] =
    "[system/proxy]\nmode='manual'\nignore-hosts=@as []\n"
    "[system/proxy/http]\nhost='127.0.0.1'\nport=@PROXY@\n";
constexpr char kManualIgnoringTheServer[] =
    "[system/proxy]\nmode='manual'\nignore-hosts=['127.0.0.1']\n"
    "[system/proxy/http]\nhost='127.0.0.1'\nport=@PROXY@\n";
constexpr char kAuto[] =
    "[system/proxy]\nmode='auto'\nignore-hosts=@as []\n"
    "autoconfig-url='http://127.0.0.1:@PAC@/proxy.pac'\n";
constexpr char kAutoScriptServerDown[] =
    "[system/proxy]\nmode='auto'\nignore-hosts=@as []\n"
    "autoconfig-url='http://127.0.0.1:1/proxy.pac'\n";
constexpr char kNone[] = "[system/proxy]\nmode='none'\n";

const WayCase kWayCases[] = {
    {"ManualProxy", kManual, "", false, true},
    {"IgnoredHost", kManualIgnoringTheServer, "", false, false},
    {"Script", kAuto, "function FindProxyForURL(url, host) { return 'PROXY 127.0.0.1:@PROXY@'; }",
     false, true},
    // The first way refused, the next one taken.
    {"ScriptsProxyDownThenDirect", kAuto,
     "function FindProxyForURL(url, host) { return 'PROXY 127.0.0.1:1; DIRECT'; }", false, false},
    {"ScriptsServerDown", kAutoScriptServerDown, "", false, false},
    {"None", kNone, "", false, false},
    // Where the desktop sets no proxy, the environment's variables count as before.
    {"NoneWithHttpProxy", kNone, "", true, true},
    {"IgnoredHostWithHttpProxy", kManualIgnoringTheServer, "", true, true},
};

TEST_F(DesktopProxyTest, TheDesktopsSettingsChooseTheWay) {
  for (const WayCase& c : kWayCases) {
    SCOPED_TRACE(c.name);
    ScriptedServer origin({{ReadRequest(), Send(OkReply("from the server")), Close()}});
    ScriptedServer proxy({{ReadRequest(), Send(OkReply("through the proxy")), Close()}});
    const std::string proxyPort = std::to_string(proxy.Port());
    ScriptedServer pac(
        {{ReadRequest(), Send(ScriptReply(Replace(c.script, "@PROXY@", proxyPort))), Close()}});
    Settings(
        Replace(Replace(c.settings, "@PROXY@", proxyPort), "@PAC@", std::to_string(pac.Port())));
    EnvironmentChange caseEnvironment;
    if (c.environmentProxy) {
      caseEnvironment.Set("http_proxy", LoopbackUrl(proxy.Port(), ""));
      caseEnvironment.Unset("no_proxy");
    }

    const std::string url = Url(origin);
    ASSERT_EQ(urldownload::DownloadToFile(url.c_str(), dest_.c_str()), urldownload::kOk);
    EXPECT_EQ(ReadAll(dest_), c.throughProxy ? "through the proxy" : "from the server");
    if (c.throughProxy) {
      ASSERT_EQ(proxy.Requests().size(), 1u);
      EXPECT_EQ(proxy.Requests()[0].rfind("GET " + url + " HTTP/1.1\r\n", 0), 0u)
          << proxy.Requests()[0];
      EXPECT_TRUE(origin.Requests().empty());
    } else {
      EXPECT_TRUE(proxy.Requests().empty());
      ASSERT_EQ(origin.Requests().size(), 1u);
    }
    EXPECT_TRUE(NoLookupProcessLeft());
  }
}

// A configuration script that never arrives, or never ends: the download fails at its
// bound, and nothing of the look-up is left running.
TEST_F(DesktopProxyTest, AScriptThatNeverAnswersFailsAtTheBound) {
  struct Case {
    const char* name;
    Script pacServer;
  };
  const Case cases[] = {
      {"ServerNeverAnswers", {ReadRequest(), HoldOpen(120000)}},
      {"ScriptNeverEnds",
       {ReadRequest(), Send(ScriptReply("function FindProxyForURL(url, host) { while (true) {} }")),
        Close()}},
  };
  constexpr long kBoundMs = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer origin({{ReadRequest(), Send(OkReply("from the server")), Close()}});
    ScriptedServer pac({c.pacServer});
    Settings(Replace(kAuto, "@PAC@", std::to_string(pac.Port())));
    std::ofstream(dest_) << "earlier";

    const std::string url = Url(origin);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(
        urldownload::DownloadToFile(url.c_str(), dest_.c_str(), {.transferTimeoutMs = kBoundMs}),
        urldownload::kConnectionTimeout);
    // The bound, with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(kBoundMs + 30000));
    EXPECT_EQ(ReadAll(dest_), "earlier");
    EXPECT_TRUE(origin.Requests().empty());
    EXPECT_TRUE(NoLookupProcessLeft());
  }
}

// The look-up's helper (not a process it started: the leader of its group, a child of
// this process), once it runs; 0 when none turned up within 10 s.
pid_t WaitForHelper() {
  for (int i = 0; i < 200; ++i) {
    for (const ProcessIds& process : Processes()) {
      if (process.parent == getpid() && process.group == process.pid && process.state != 'Z' &&
          ReadAll("/proc/" + std::to_string(process.pid) + "/comm") == "proxy-lookup\n") {
        return process.pid;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

// A helper the kernel holds after the kill (as one stuck on a hung network home folder
// is held): a tracer that never collects it keeps its end from the program. The
// download still ends at its bound.
TEST_F(DesktopProxyTest, AHelperThatCannotBeReapedDoesNotHoldTheDownload) {
  ScriptedServer origin({{ReadRequest(), Send(OkReply("from the server")), Close()}});
  ScriptedServer pac({{ReadRequest(), HoldOpen(120000)}});
  Settings(Replace(kAuto, "@PAC@", std::to_string(pac.Port())));
  const std::string url = Url(origin);
  constexpr long kBoundMs = 3000;
  long status = 0;
  const auto start = std::chrono::steady_clock::now();
  std::thread download([&] {
    status =
        urldownload::DownloadToFile(url.c_str(), dest_.c_str(), {.transferTimeoutMs = kBoundMs});
  });
  const pid_t helper = WaitForHelper();
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t tracer = helper > 0 ? fork() : -1;
  if (tracer == 0) {
    // Holds the helper for a minute, longer than the bound and its margin below.
    const char seized = ptrace(PTRACE_SEIZE, helper, nullptr, nullptr) == 0 ? 1 : 0;
    (void)!write(pipeFds[1], &seized, 1);
    sleep(60);
    _exit(0);
  }
  close(pipeFds[1]);
  char seized = 0;
  if (tracer > 0 && read(pipeFds[0], &seized, 1) != 1) seized = 0;
  close(pipeFds[0]);
  download.join();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (tracer > 0) {
    kill(tracer, SIGKILL);
    waitpid(tracer, nullptr, 0);
  }
  // The helper is this process's child: collected here once the tracer has let it go.
  if (helper > 0) waitpid(helper, nullptr, 0);
  ASSERT_GT(helper, 0) << "no helper ran";
  if (seized == 0) GTEST_SKIP() << "this system lets no process trace another";
  EXPECT_EQ(status, urldownload::kConnectionTimeout);
  // The bound, with room for a slow machine, but well before the tracer lets go.
  EXPECT_LT(elapsed, std::chrono::milliseconds(kBoundMs + 30000));
  EXPECT_TRUE(origin.Requests().empty());
}

// The helper beside the test program, as the program finds it beside its own.
fs::path Helper() { return fs::read_symlink("/proc/self/exe").parent_path() / "proxy-lookup"; }

struct HelperRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the helper for url, as a desk would by hand, in the test's environment.
HelperRun RunHelper(const fs::path& folder, const std::string& url) {
  const std::string command = Helper().string() + " '" + url + "' >'" + (folder / "out").string() +
                              "' 2>'" + (folder / "err").string() + "'";
  HelperRun run;
  const int status = std::system(command.c_str());
  if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = ReadAll(folder / "out");
  run.err = ReadAll(folder / "err");
  return run;
}

// The helper run by hand: the report on its standard output; where the resolver cannot
// be loaded, no report, and why on its standard error with its own exit status.
TEST_F(DesktopProxyTest, TheHelperRunByHand) {
  struct Case {
    const char* name;
    const char* settings;
    bool resolver;
    int status;
    const char* out;
    const char* err;  // what its standard error says, if anything
  };
  const Case cases[] = {
      {"ManualProxy", kManual, true, 0, "http://127.0.0.1:3128\n.\n", ""},
      // The environment's proxy (set in every case) is the program's to read, not the
      // resolver's.
      {"None", kNone, true, 0, "direct://\n.\n", ""},
      {"NoResolver", kManual, false, kProxyLookupNoResolver, "", "libproxy.so.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings(Replace(c.settings, "@PROXY@", "3128"));
    EnvironmentChange caseEnvironment;
    caseEnvironment.Set("http_proxy", "http://127.0.0.1:1");
    if (!c.resolver) caseEnvironment.Set("LD_LIBRARY_PATH", NoResolverFolder());
    const HelperRun run = RunHelper(tmp_.Path(), "http://localhost/testy/metoda1.txt");
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    if (*c.err == '\0') {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
  }
}

// How many times the helper said, on standard error, that it found no resolver.
int NoResolverMessages(const std::string& err) {
  int count = 0;
  for (std::size_t at = err.find("proxy-lookup: "); at != std::string::npos;
       at = err.find("proxy-lookup: ", at + 1)) {
    ++count;
  }
  return count;
}

// In a process of its own (what the look-ups learn lasts for the process): where no
// desktop session is named, no helper is started; where the system has no resolver,
// the helper says so at the first press and none is started at the later ones. The
// environment's proxy carries every download. Ends the process: 0 when all held, else
// 1 with what did not on standard error.
[[noreturn]] void PressesWithoutResolver(const std::string& noResolverFolder,
                                         const fs::path& folder) {
  const fs::path errFile = folder / "stderr";
  const int savedErr = dup(STDERR_FILENO);
  const int errFd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(errFd, STDERR_FILENO);
  setenv("LD_LIBRARY_PATH", noResolverFolder.c_str(), 1);
  const bool systemSettings = fs::exists("/etc/sysconfig/proxy") || fs::exists("/.flatpak-info");

  std::ostringstream problems;
  ScriptedServer origin({{ReadRequest(), Send(OkReply("from the server")), Close()}});
  const Script throughProxy = {ReadRequest(), Send(OkReply("through the proxy")), Close()};
  ScriptedServer proxy({throughProxy, throughProxy, throughProxy, throughProxy});
  setenv("http_proxy", LoopbackUrl(proxy.Port(), "").c_str(), 1);
  unsetenv("no_proxy");
  const std::string url = LoopbackUrl(origin.Port(), "/testy/metoda1.txt");
  const fs::path dest = folder / "metoda1.txt";
  auto press = [&](const char* name, int messagesAfter) {
    fs::remove(dest);
    const long status = urldownload::DownloadToFile(url.c_str(), dest.c_str());
    const int messages = NoResolverMessages(ReadAll(errFile));
    if (status != urldownload::kOk || ReadAll(dest) != "through the proxy") {
      problems << name << ": status " << status << ", " << ReadAll(dest) << "\n";
    }
    if (messages != messagesAfter) {
      problems << name << ": " << messages << " messages, not " << messagesAfter << "\n";
    }
  };
  if (!systemSettings) {
    unsetenv("DESKTOP_SESSION");
    unsetenv("XDG_CURRENT_DESKTOP");
    press("no desktop session", 0);
    setenv("DESKTOP_SESSION", "gnome", 1);
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
  }
  press("first press in a GNOME session", 1);
  press("second press", 1);
  press("third press", 1);
  if (!origin.Requests().empty()) problems << "a download went straight to the server\n";

  dup2(savedErr, STDERR_FILENO);
  const std::string found = problems.str();
  std::fputs(found.c_str(), stderr);
  std::fputs(ReadAll(errFile).c_str(), stderr);
  std::exit(found.empty() ? 0 : 1);
}

TEST_F(DesktopProxyTest, WithoutAResolverTheEnvironmentsProxyWithNoHelperAfterTheFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(PressesWithoutResolver(NoResolverFolder(), tmp_.Path()), testing::ExitedWithCode(0),
              "");
}

}  // namespace
