#pragma once
// A temporary folder that is removed with everything in it when the test ends.

#include <filesystem>

namespace tovi::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes a file (creating its folder), bytes as given.
void WriteFile(const std::filesystem::path& path, std::string_view content);
// The file's bytes; empty when it does not exist.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace tovi::testing
