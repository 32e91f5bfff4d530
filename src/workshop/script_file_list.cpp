/*
 * Lists a folder's script files with size and time, reads one of them for the editor and captions
 * the list's views; file errors come back as empty results, not exceptions.
 */
#include "workshop/script_file_list.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "platform/files.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"
#include "workshop/editor_text.h"

namespace tovi {
namespace fs = std::filesystem;
namespace {

// A time that cannot be read becomes 0, so the file still gets its entry in the list.
std::time_t ModifiedTime(const fs::path& path) {
  std::error_code error;
  const fs::file_time_type time = fs::last_write_time(path, error);
  if (error) return 0;
  return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(time));
}

}  // namespace

// ".KPX" at the very end is four single-byte characters: '.' is never a trail byte.
bool HasScriptExtension(std::string_view name) {
  // The size test refuses a bare ".KPX": a name needs at least one byte before the extension.
  return name.size() > 4 && SjisEqualsNoCase(name.substr(name.size() - 4), ".KPX");
}

std::vector<ScriptFileEntry> ListScriptFiles(const fs::path& script_dir) {
  std::vector<ScriptFileEntry> files;
  std::error_code error;
  // A missing folder sets the code at once and ends the loop. A successful increment clears it, so
  // a failed query on one file does not stop the listing.
  for (fs::directory_iterator it(script_dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!HasScriptExtension(name) || !it->is_regular_file(error)) continue;
    files.push_back({name, it->path(), it->file_size(error), ModifiedTime(it->path())});
  }
  // Comparing in upper case puts "b.kpx" between "A.KPX" and "C.KPX"; plain byte order would put
  // it after both.
  std::sort(files.begin(), files.end(), [](const ScriptFileEntry& a, const ScriptFileEntry& b) {
    return SjisToUpper(a.name) < SjisToUpper(b.name);
  });
  return files;
}

std::optional<std::string> ReadScriptForEditor(const fs::path& path) {
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) return std::nullopt;
  return EditorTextOf(*text);
}

const std::string& ScriptListViewCaption(ScriptListView view) {
  switch (view) {
    case ScriptListView::kLargeIcons:
      return Sjis("大きいアイコン");
    case ScriptListView::kSmallIcons:
      return Sjis("小さいアイコン");
    case ScriptListView::kList:
      return Sjis("一覧");
    case ScriptListView::kDetails:
      return Sjis("詳細");
  }
  return Sjis("");
}

}  // namespace tovi
