// The download asks the system's proxy resolver the way to the server: a GNOME
// desktop's settings (read through GSettings' keyfile back end from a folder of the
// test's own) with the scripted servers on 127.0.0.1 as the test server, the proxy and
// the configuration script's server. And the look-up is bounded: a script that never
// arrives, or never ends, fails the download at its bound and leaves no process behind.

#include "urldownload/proxy_lookup_posix.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "file_contents.h"
#include "loopback.h"
#include "scripted_server.h"
#include "temp_dir.h"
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

// The processes of the look-up for url still running: each carries the marker.
int LookupProcessesLeft(const std::string& url) {
  const std::string marker = std::string(urldownload::kProxyLookupVariable) + "=" + url;
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string environment = ReadAll(entry.path() / "environ");
    if (environment.find(marker + std::string(1, '\0')) != std::string::npos) ++count;
  }
  return count;
}

// Waits (bounded) until no process of the look-up for url is left; true when none is.
bool NoLookupProcessLeft(const std::string& url) {
  for (int i = 0; i < 200; ++i) {
    if (LookupProcessesLeft(url) == 0) return true;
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
          "NO_PROXY", "KDE_FULL_SESSION", "XDG_CURRENT_DESKTOP", "GNOME_DESKTOP_SESSION_ID"}) {
      environment_.Unset(name);
    }
    // The loopback bypass the other download tests use: a desktop's proxy overrides it.
    environment_.Set("no_proxy", "127.0.0.1,localhost");
    environment_.Set("GSETTINGS_BACKEND", "keyfile");
    environment_.Set("XDG_CONFIG_HOME", (tmp_.Path() / "config").string());
    environment_.Set("DESKTOP_SESSION", "gnome");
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
      caseEnvironment.Set("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port()));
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
    EXPECT_TRUE(NoLookupProcessLeft(url));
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
    EXPECT_TRUE(NoLookupProcessLeft(url));
  }
}

}  // namespace
