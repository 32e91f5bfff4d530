/*
 * Makes scratch folders for tests, and reads and writes whole files as raw bytes.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace tovi::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovi-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // mkdtemp has replaced the X's in pattern by now, so the copy must come after it.
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code error;
  // The error_code overload reports a failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, error);
}

void WriteFile(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tovi::testing
