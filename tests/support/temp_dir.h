#pragma once

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace testsupport {

// A fresh folder in `in`, by default /tmp (on Windows the user's temporary folder),
// removed with everything in it when the object ends.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix, const std::filesystem::path& in = {}) {
#ifdef _WIN32
    std::error_code error;
    const std::filesystem::path base =
        in.empty() ? std::filesystem::temp_directory_path(error) : in;
    std::random_device random;
    for (int attempt = 0; attempt < 100 && !error; ++attempt) {
      const auto candidate = base / (prefix + "." + std::to_string(random()));
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = candidate;
        return;
      }
    }
#else
    std::string pattern =
        (in.empty() ? std::string("/tmp") : in.string()) + "/" + prefix + ".XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Empty when the folder could not be made.
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
