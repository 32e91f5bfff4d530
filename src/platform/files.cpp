/*
 * Reads, replaces, appends to and updates files, with failure told by the return value. A
 * replacement is written beside the target, flushed and only then renamed, so readers see the old
 * content or the new. An update reads first and goes on to a replacement when the content differs.
 */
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
  try {
    std::string content(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) return std::nullopt;
    return content;
  } catch (const std::ios_base::failure&) {
    return std::nullopt;  // a folder under the name, or a read error
  }
}

bool WriteWholeFile(const std::filesystem::path& path, std::string_view content) {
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
  // Flushed before the rename: otherwise a crash could leave the target's name on content that
  // never reached the disk.
  bool ok = written == content.size() && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  std::error_code error;
  if (ok) std::filesystem::rename(temp, path, error);
  if (!ok || error) {
    std::filesystem::remove(temp, error);
    return false;
  }
  return true;
}

bool AppendToFile(const std::filesystem::path& path, std::string_view content) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const ssize_t written = ::write(fd, content.data(), content.size());
  const bool closed = ::close(fd) == 0;
  return closed && written == static_cast<ssize_t>(content.size());
}

bool UpdateWholeFile(const std::filesystem::path& path, std::string_view content) {
  // A missing or unreadable file gives nullopt, which equals no content, so even an empty text is
  // written.
  if (ReadWholeFile(path) == content) return true;
  return WriteWholeFile(path, content);
}

}  // namespace tovi
