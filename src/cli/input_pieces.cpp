#include "cli/input_pieces.h"

#include "cli/command_line.h"
#include "text/code_page.h"

namespace tovi::cli {

InputPieces::InputPieces(const std::optional<std::string>& name, std::size_t piece_size)
    : buffer_(piece_size, '\0') {
  if (!name || *name == "-") {
    // Through stdio, which holds whatever an earlier line read left buffered.
    name_ = "standard input";
    file_ = stdin;
    return;
  }
  name_ = *name;
  file_ = std::fopen(name->c_str(), "rbe");
  if (file_ == nullptr) throw UsageError(Utf8ToSjis("cannot read " + name_));
  owned_ = true;
  // Pieces this large are read straight into the buffer; stdio's own would only be copied.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

InputPieces::~InputPieces() {
  if (owned_) std::fclose(file_);
}

std::string_view InputPieces::Next() {
  const std::size_t n = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (n == 0 && std::ferror(file_)) throw UsageError(Utf8ToSjis("cannot read " + name_));
  return {buffer_.data(), n};
}

}  // namespace tovi::cli
