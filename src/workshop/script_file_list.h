#pragma once
// The script icon list above the workshop: every script file of the "Script" folder, registered
// or not, in one of four views.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovi {

struct ScriptFileEntry {
  std::string name;  // the file name, as the folder holds it (Shift_JIS)
  std::filesystem::path path{};
  std::uintmax_t size = 0;
  std::time_t modified = 0;
};

// True for a script file's name: it ends in ".KPX", in any case.
bool HasScriptExtension(std::string_view name);

// The files whose name ends in ".KPX" (any case), by name. Empty when the folder is missing.
std::vector<ScriptFileEntry> ListScriptFiles(const std::filesystem::path& script_dir);

// A script file's text as the editor shows it (lines ended by LF); nullopt when unreadable.
std::optional<std::string> ReadScriptForEditor(const std::filesystem::path& path);

enum class ScriptListView { kLargeIcons, kSmallIcons, kList, kDetails };

inline constexpr ScriptListView kScriptListViews[] = {
    ScriptListView::kLargeIcons, ScriptListView::kSmallIcons, ScriptListView::kList,
    ScriptListView::kDetails};

// "大きいアイコン", "小さいアイコン", "一覧", "詳細" (Shift_JIS).
const std::string& ScriptListViewCaption(ScriptListView view);

}  // namespace tovi
