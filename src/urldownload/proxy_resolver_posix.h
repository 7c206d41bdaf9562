#pragma once

#include <optional>
#include <string>
#include <vector>

// The system's proxy resolver, libproxy, loaded at run time by its soname
// (libproxy.so.1), so that the program needs neither the library nor its modules: it
// uses the user's own, with the modules of the user's desktop (GNOME's settings, KDE's,
// a configuration script's runner). Where the library is missing there is no answer.
//
// libproxy reads the desktop's proxy settings (a manual proxy and its exceptions, an
// automatic configuration script, automatic detection), the environment's proxy
// variables where no desktop is found, and on some systems a system-wide file. Asking
// it may download and run a configuration script, and nothing bounds or stops that:
// the program asks it only in a child process that it ends at the download's bound
// (proxy_lookup_posix.h).

namespace urldownload {

// The resolver's answers for url, in its order: "scheme://host:port" for a proxy,
// "direct://" for none (proxy_answers.h says what each makes of the download).
// nullopt when the library, or one of its functions, is missing or it cannot start.
std::optional<std::vector<std::string>> AskSystemProxyResolver(const char* url);

}  // namespace urldownload
