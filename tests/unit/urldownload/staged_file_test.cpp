// The temporary files of a download: their names, and the removal of those a run
// ended from outside left behind.

#include "urldownload/staged_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(TemporaryName, MatchesOnlyTheNamesGivenForTheDestination) {
  struct Case {
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {".metoda1.txt.Ab3xZ9.part", true},
      {".metoda1.txt.000000.part", true},
      {"metoda1.txt", false},
      {".metoda1.txt.Ab3xZ.part", false},    // one suffix character short
      {".metoda1.txt.Ab3xZ99.part", false},  // one too many
      {".metoda1.txt.Ab-xZ9.part", false},   // not a suffix character
      {".metoda1.txt.Ab3xZ9.part2", false},
      {".metoda1.txt.Ab3xZ9.PART", false},
      {".metoda2.txt.Ab3xZ9.part", false},  // another destination's
      {".xmetoda1.txt.Ab3xZ9.part", false},
      {"..metoda1.txt.Ab3xZ9.part", false},
      {".metoda1.txt.Ab3xZ9.part.part", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(urldownload::IsTemporaryNameFor(c.name, "metoda1.txt"), c.matches);
  }
  // Every name the staged file makes is one.
  for (int i = 0; i < 20; ++i) {
    const fs::path path = urldownload::TemporaryPathFor("metoda1.txt");
    EXPECT_TRUE(urldownload::IsTemporaryNameFor(path, "metoda1.txt")) << path;
  }
}

// Only the download's own temporary files that are older than the bound go: never
// a fresh one (a run under way), never another file, whatever its name or age.
TEST(LeftoverTemporaries, OnlyOldFilesOfTheOwnPatternAreRemoved) {
  testsupport::TempDir tmp("leftovers");
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path dir = tmp.Path();
  const auto now = fs::file_time_type::clock::now();
  const auto old = now - std::chrono::seconds(urldownload::kLeftoverAgeSeconds + 60);
  const auto recent = now - std::chrono::seconds(urldownload::kLeftoverAgeSeconds - 60);
  struct File {
    const char* name;
    fs::file_time_type written;
    bool stays;
  };
  const File files[] = {
      {".metoda1.txt.Old001.part", old, false},
      {".metoda1.txt.Old002.part", old, false},
      {".metoda1.txt.Fresh1.part", now, true},
      {".metoda1.txt.Recent.part", recent, true},
      {"metoda1.txt", old, true},
      {".metoda2.txt.Old001.part", old, true},
      {".metoda1.txt.Old001.part.keep", old, true},
      {"notes.part", old, true},
  };
  for (const File& f : files) {
    std::ofstream(dir / f.name) << "x";
    fs::last_write_time(dir / f.name, f.written);
  }
  fs::create_directory(dir / ".metoda1.txt.Folder.part");
  std::error_code ignored;  // wine cannot set a folder's time: the folder stays fresh there
  fs::last_write_time(dir / ".metoda1.txt.Folder.part", old, ignored);

  urldownload::RemoveLeftoverTemporaries(dir / "metoda1.txt");

  std::set<std::string> expected{".metoda1.txt.Folder.part"};
  for (const File& f : files) {
    if (f.stays) expected.insert(f.name);
  }
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, expected);
}

// The temporary file sits in the destination's own folder, so that moving it over
// the destination never crosses a folder or a drive; its name holds the destination's
// whole, every character as it is.
TEST(TemporaryPathFor, StaysInTheDestinationsFolder) {
#ifdef _WIN32
  const fs::path folder = "C:\\p1\\";
#else
  const fs::path folder = "/opt/p1/";
#endif
  const std::string longName(230, 'n');
  const fs::path wideName = u8"\u017c\u00f3\u0142w " + std::u8string(100, 'x') + u8"\u20ac.txt";
  const struct {
    const char* name;
    fs::path destination;
    fs::path expectedStart;  // followed by six random characters and ".part"
  } cases[] = {
      {"no folder", "metoda1.txt", ".metoda1.txt."},
      {"long name", folder / longName, folder / ("." + longName + ".")},
      {"non-ASCII name", folder / wideName, folder / (u8"." + wideName.u8string() + u8".")},
#ifdef _WIN32
      {"drive root", "D:\\metoda1.txt", "D:\\.metoda1.txt."},
      {"folder", "C:\\Tools\\metoda1.txt", "C:\\Tools\\.metoda1.txt."},
      {"drive's current folder", "D:metoda1.txt", "D:.metoda1.txt."},
      {"forward slashes", "C:/Tools/metoda1.txt", "C:/Tools/.metoda1.txt."},
#else
      {"folder", "/opt/p1/metoda1.txt", "/opt/p1/.metoda1.txt."},
      {"a backslash is part of a name", "/opt/p1/a\\metoda1.txt", "/opt/p1/.a\\metoda1.txt."},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = urldownload::TemporaryPathFor(c.destination).native();
    const auto& start = c.expectedStart.native();
    const fs::path::string_type suffix(fs::path(".part").native());
    ASSERT_EQ(path.size(), start.size() + 6 + suffix.size()) << fs::path(path);
    EXPECT_EQ(path.substr(0, start.size()), start);
    EXPECT_EQ(path.substr(path.size() - suffix.size()), suffix);
    // The leftover clean-up knows the name again.
    EXPECT_TRUE(
        urldownload::IsTemporaryNameFor(fs::path(path).filename(), c.destination.filename()));
  }
}

}  // namespace
