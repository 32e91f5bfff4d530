#pragma once
// Standard output written piece by piece with every failure reported: a full disk or a reader
// that went away ends the command with an error instead of output silently cut short.

#include <string_view>

namespace tovi::cli {

class StandardOutput {
 public:
  // Sends what stdio holds first, and turns SIGPIPE off for the process: a closed pipe then
  // comes back from write as an error the command reports, instead of killing it unheard.
  StandardOutput();

  // Throws WorkError ("cannot write the output: REASON") when not all of `bytes` can be written.
  void Write(std::string_view bytes) const;
};

}  // namespace tovi::cli
