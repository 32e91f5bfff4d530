// `tovi favorites list|add URL [--name NAME]|remove N`: the favorites page without a window.

#include "cli/commands.h"
#include "cli/headless_runtime.h"
#include "text/lenient_number.h"
#include "web/favorites.h"

namespace tovi::cli {
namespace {

constexpr const char* kUsage =
    "usage: tovi favorites list | tovi favorites add URL [--name NAME] | tovi favorites remove N";

int List(CommandLine& command_line, Tovi& tovi) {
  tovi.OpenSettingsForTool(false);
  for (const web::Favorite& favorite : web::FavoritesList(tovi.settings()).All()) {
    command_line.PrintLine(favorite.number + "\t" + favorite.name + "\t" + favorite.address + "\t" +
                           favorite.start_condition + "\t" + favorite.time + "\t" + favorite.days);
  }
  return 0;
}

// Opens the settings for a change; a running program would overwrite it at its exit.
void OpenForChange(Tovi& tovi) {
  if (!tovi.OpenSettingsForTool(true)) {
    throw WorkError(LockRefusal(tovi, "changing favorites"));
  }
}

void Save(Tovi& tovi) {
  if (!tovi.settings().SaveSettings(tovi.folder())) {
    throw WorkError("the settings file could not be written");
  }
}

int Add(CommandLine& command_line, Tovi& tovi) {
  if (command_line.words().size() != 3) throw UsageError(kUsage);
  OpenForChange(tovi);
  std::string url = command_line.Internal(command_line.words()[2]);
  const std::string name = command_line.Internal(command_line.option("name").value_or(""));
  const std::string message = web::FavoritesList(tovi.settings()).Register(name, url);
  if (!message.empty()) throw WorkError(message);
  Save(tovi);
  return 0;
}

int Remove(CommandLine& command_line, Tovi& tovi) {
  if (command_line.words().size() != 3) throw UsageError(kUsage);
  const std::optional<int> number = ParseInt(command_line.words()[2]);
  if (!number) throw UsageError("N must be a favorite's number");
  OpenForChange(tovi);
  web::FavoritesList favorites(tovi.settings());
  const std::size_t count = favorites.All().size();
  if (*number < 1 || static_cast<std::size_t>(*number) > count) {
    throw WorkError("there is no favorite " + std::to_string(*number) + " (the list has " +
                    std::to_string(count) + ")");
  }
  favorites.Remove({static_cast<std::size_t>(*number - 1)});
  Save(tovi);
  return 0;
}

constexpr OptionInfo kFavoritesOptions[] = {
    {.name = "name",
     .value_name = "NAME",
     .help = "add: the favorite's name (default: the address)"},
};

}  // namespace

OptionTable FavoritesOptions() { return kFavoritesOptions; }

int RunFavoritesCommand(CommandLine& command_line) {
  command_line.Parse(FavoritesOptions());
  const auto& words = command_line.words();
  if (words.size() < 2) throw UsageError(kUsage);
  HeadlessRuntime runtime(command_line);
  runtime.Create();
  if (words[1] == "list" && words.size() == 2) return List(command_line, runtime.tovi());
  if (words[1] == "add") return Add(command_line, runtime.tovi());
  if (words[1] == "remove") return Remove(command_line, runtime.tovi());
  throw UsageError(kUsage);
}

}  // namespace tovi::cli
