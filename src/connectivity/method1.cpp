#include "connectivity/method1.h"

#include "build_config.h"
#include "core/path.h"
#include "core/system.h"
#ifdef _WIN32
#include "core/codepage.h"
#endif
#include "urldownload/url_download.h"

namespace {

constexpr const char kDestinationFileName[] = "metoda1.txt";
constexpr const char kWorks[] = "Dziala";
constexpr const char kDoesNotWork[] = "Nie dziala";

const char* Verdict(long status) { return status == 0 ? kWorks : kDoesNotWork; }

std::string Method1Url() { return std::string("http://") + TestServerHost + "/testy/metoda1.txt"; }

}  // namespace

std::string RunMethod1(const std::string& programPath) {
  return RunMethod1(programPath, Method1Url());
}

std::string RunMethod1(const std::string& programPath, const std::string& url) {
#ifdef _WIN32
  // Where the ANSI code page cannot spell the program's folder, its ANSI path holds
  // "?" or a look-alike letter of another folder's name in its place: the download
  // goes beside the program by the path Windows keeps, in UTF-16. That path is read
  // whole, as the ANSI one is, and used as it is: over 260 characters the file calls
  // take it only where the system allows long paths, and elsewhere the download fails
  // ("Nie dziala") without writing anything.
  if (programPath == ReadProgramPath()) {
    const std::wstring wide = ReadProgramPathWide();
    if (!wide.empty() && AnsiToWide(programPath) != wide) {
      std::wstring destination(WideFolderOf(wide));
      destination += std::wstring(kDestinationFileName,
                                  kDestinationFileName + sizeof kDestinationFileName - 1);
      return Verdict(urldownload::DownloadToFile(url.c_str(), destination.c_str()));
    }
  }
#endif
  // The folder part keeps its trailing delimiter, so the name follows it directly.
  std::string destination(SplitSystemPath(programPath).folder);
  destination += kDestinationFileName;
  return Verdict(urldownload::DownloadToFile(url.c_str(), destination.c_str()));
}
