#pragma once
// The updater's instructions in "tovi.ini": scripts to register ([UPDATE]), repeated strings to
// add ([ExtAdd]) and its own folder to delete ([UpdaterDir]). Reading them takes their lines out
// of the file; what remains is written back.

#include <optional>
#include <string>
#include <vector>

namespace tovi {

struct UpdateInstructions {
  bool has_update = false;
  std::vector<std::string> script_names;     // [UPDATE] lines, as written
  std::vector<std::string> new_repeated;     // [ExtAdd] lines after "<NewContChar>"
  bool new_repeated_marked = false;          // "<NewContChar>" occurred in [ExtAdd]
  std::optional<std::string> updater_dir;    // the line after [UpdaterDir]
  std::vector<std::string> remaining_lines;  // the file without the recognised sections
  bool changed = false;                      // some section was taken out
};

// Lines compare exactly (case-sensitive, whole line). A section whose "END" is missing runs to
// the next section head or the end of the file, so no following settings are taken with it.
UpdateInstructions ParseUpdateInstructions(const std::vector<std::string>& lines);

// True for a plain file name: not empty, no '/' or '\\', not "." or "..", no NUL.
bool IsPlainFileName(const std::string& name);

}  // namespace tovi
