// The download on both platforms, whatever service runs it: what a run clears
// before it starts.

#include "urldownload/url_download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "loopback.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The next run, whatever its end, clears what a killed run left beside the file.
TEST(LeftoverTemporaries, TheNextDownloadRemovesThem) {
  BypassProxyForLoopback();
  testsupport::TempDir tmp("leftovers_run");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path leftover = tmp.Path() / ".metoda1.txt.Killed.part";
  const fs::path fresh = tmp.Path() / ".metoda1.txt.Active.part";
  std::ofstream(leftover) << "half a download";
  std::ofstream(fresh) << "a run under way";
  fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(24));
  const std::string dest = (tmp.Path() / "metoda1.txt").string();
  // Nothing listens there: the run fails, and the old file is gone all the same.
  EXPECT_NE(urldownload::DownloadToFile("http://127.0.0.1:1/testy/metoda1.txt", dest.c_str()),
            urldownload::kOk);
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(fresh));
}

}  // namespace
