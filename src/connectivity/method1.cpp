#include "connectivity/method1.h"

#include "build_config.h"
#include "core/system.h"
#include "urldownload/url_download.h"

namespace {

constexpr const char kDestinationFileName[] = "metoda1.txt";
constexpr const char kWorks[] = "Dziala";
constexpr const char kDoesNotWork[] = "Nie dziala";

std::string Method1Url() { return std::string("http://") + TestServerHost + "/testy/metoda1.txt"; }

}  // namespace

std::filesystem::path Method1Destination(const std::filesystem::path& programPath) {
  return std::filesystem::path(programPath).replace_filename(kDestinationFileName);
}

// Over 260 characters the file calls take the path only where the system allows long
// paths; elsewhere the download fails ("Nie dziala") without writing anything.
std::filesystem::path Method1Destination() {
#ifdef _WIN32
  const std::filesystem::path program = ReadProgramPathWide();
#else
  const std::filesystem::path program = ReadProgramPath();
#endif
  return program.empty() ? program : Method1Destination(program);
}

std::string RunMethod1(const std::filesystem::path& destination) {
  return RunMethod1(destination, Method1Url());
}

std::string RunMethod1(const std::filesystem::path& destination, const std::string& url) {
  return urldownload::DownloadToFile(url.c_str(), destination) == 0 ? kWorks : kDoesNotWork;
}
