#pragma once
// A file that changes are appended to, one line at a time, kept open between the appends:
// opening the file for every line costs the relay more than writing it. Each append is still
// one write at the end of the file, so a kill loses at most the line being written. A file
// removed, or replaced by one renamed over it, since the last append is opened again by its
// path, so the lines go where a reader of the path finds them.

#include <filesystem>
#include <string_view>

namespace tovi {

class AppendingFile {
 public:
  explicit AppendingFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~AppendingFile() { Close(); }
  AppendingFile(AppendingFile&& other) noexcept;
  AppendingFile& operator=(AppendingFile&& other) noexcept;
  AppendingFile(const AppendingFile&) = delete;
  AppendingFile& operator=(const AppendingFile&) = delete;

  // Writes `content` at the end of the file in one write, creating the file when missing.
  // False when it could not be written.
  bool Append(std::string_view content);
  // Lets the file go; the next append opens it again.
  void Close();

  const std::filesystem::path& path() const { return path_; }

 private:
  // The open file, opened again when its path no longer leads to it; -1 when it cannot be.
  int CurrentFile();

  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace tovi
