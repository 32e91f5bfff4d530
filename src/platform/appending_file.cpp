#include "platform/appending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace tovi {

AppendingFile::AppendingFile(AppendingFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

AppendingFile& AppendingFile::operator=(AppendingFile&& other) noexcept {
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void AppendingFile::Close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

int AppendingFile::CurrentFile() {
  if (fd_ >= 0) {
    // A removal, or a file saved over it by rename, leaves the open file without a name.
    struct stat open_file {};
    if (::fstat(fd_, &open_file) != 0 || open_file.st_nlink == 0) Close();
  }
  if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  return fd_;
}

bool AppendingFile::Append(std::string_view content) {
  const int fd = CurrentFile();
  if (fd < 0) return false;
  if (::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size())) {
    return true;
  }
  Close();  // opened afresh for the next change
  return false;
}

}  // namespace tovi
