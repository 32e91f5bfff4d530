#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace tovi {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return std::nullopt;
  return content;
}

namespace {

bool ReplaceWholeFile(const std::filesystem::path& path, std::string_view content, bool sync) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t written = 0;
  while (written < content.size()) {
    ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  bool ok = written == content.size() && (!sync || ::fsync(fd) == 0);
  ok = (::close(fd) == 0) && ok;
  std::error_code error;
  if (ok) std::filesystem::rename(temp, path, error);
  if (!ok || error) {
    std::filesystem::remove(temp, error);
    return false;
  }
  return true;
}

}  // namespace

bool WriteWholeFile(const std::filesystem::path& path, std::string_view content) {
  return ReplaceWholeFile(path, content, true);
}

bool WriteWholeFileUnsynced(const std::filesystem::path& path, std::string_view content) {
  return ReplaceWholeFile(path, content, false);
}

bool UpdateWholeFile(const std::filesystem::path& path, std::string_view content) {
  if (ReadWholeFile(path) == content) return true;
  return WriteWholeFile(path, content);
}

}  // namespace tovi
