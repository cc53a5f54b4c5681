#pragma once

#include <filesystem>
#include <string>

namespace starmantle::testkit {

// A fresh directory of its own under the system's temporary folder, removed
// with everything in it when the object goes. Unique per process and call,
// so test runs started side by side never share files.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "starmantle");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace starmantle::testkit
