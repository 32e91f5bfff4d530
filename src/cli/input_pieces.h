#pragma once
// A file (or stdin for "-" / no name) read in pieces of a fixed size into one buffer, so that a
// command can work through a file of any size without holding it whole.

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace tovi::cli {

// Large enough that the system calls cost nothing beside the work on the bytes, small enough
// that the buffers stay in the processor's cache.
inline constexpr std::size_t kInputPieceSize = 256 << 10;

class InputPieces {
 public:
  // Throws UsageError ("cannot read NAME") when the file cannot be opened.
  explicit InputPieces(const std::optional<std::string>& name,
                       std::size_t piece_size = kInputPieceSize);
  ~InputPieces();
  InputPieces(const InputPieces&) = delete;
  InputPieces& operator=(const InputPieces&) = delete;

  // The next piece, valid until the next call; empty at the end of the file. Throws UsageError
  // when reading fails.
  std::string_view Next();

 private:
  std::string name_;
  std::FILE* file_ = nullptr;
  bool owned_ = false;  // a file of our own, not stdin
  std::string buffer_;
};

}  // namespace tovi::cli
