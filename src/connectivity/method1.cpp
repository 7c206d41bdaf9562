#include "connectivity/method1.h"

#include "build_config.h"
#include "core/path.h"
#include "urldownload/url_download.h"

namespace {

constexpr const char kDestinationFileName[] = "metoda1.txt";
constexpr const char kWorks[] = "Dziala";
constexpr const char kDoesNotWork[] = "Nie dziala";

std::string Method1Url() { return std::string("http://") + TestServerHost + "/testy/metoda1.txt"; }

}  // namespace

std::string RunMethod1(const std::string& programPath) {
  return RunMethod1(programPath, Method1Url());
}

std::string RunMethod1(const std::string& programPath, const std::string& url) {
  // The folder part keeps its trailing delimiter, so the name follows it directly.
  std::string destination(SplitSystemPath(programPath).folder);
  destination += kDestinationFileName;
  const long status = urldownload::DownloadToFile(url.c_str(), destination.c_str());
  return status == 0 ? kWorks : kDoesNotWork;
}
