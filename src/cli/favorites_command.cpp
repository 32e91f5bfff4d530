// `tovi favorites list|add URL [--name NAME]|set N ...|remove N`: the favorites page and its
// editor "お気に入りの編集" without a window.

#include "cli/commands.h"
#include "cli/headless_runtime.h"
#include "cli/schedule_options.h"
#include "text/lenient_number.h"
#include "text/sjis_literal.h"
#include "web/favorites.h"

namespace tovi::cli {
namespace {

constexpr const char* kUsage =
    "usage: tovi favorites list | tovi favorites add URL [--name NAME] | tovi favorites set N "
    "[--name NAME] [--url URL] [--start S] [--time HH:MM] [--days D] | tovi favorites remove N";

// One favorite a line with six fields parted by tabs, the number first; that number is the N that
// `set` and `remove` take.
int List(CommandLine& command_line, Tovi& tovi) {
  tovi.OpenSettingsForTool(false);
  for (const web::Favorite& favorite : web::FavoritesList(tovi.settings()).All()) {
    command_line.PrintLine(favorite.number + "\t" + favorite.name + "\t" + favorite.address + "\t" +
                           favorite.start_condition + "\t" + favorite.time + "\t" + favorite.days);
  }
  return 0;
}

int Add(CommandLine& command_line, Tovi& tovi) {
  if (command_line.words().size() != 3) throw UsageError(kUsage);
  OpenSettingsForChange(tovi, "changing favorites");
  std::string url = command_line.Internal(command_line.words()[2]);
  // Without --name an empty name is handed to Register, which has the say over what the favorite
  // is called.
  const std::string name = command_line.Internal(command_line.option("name").value_or(""));
  const std::string message = web::FavoritesList(tovi.settings()).Register(name, url);
  // An empty message means success. A refusal is thrown before the save, so the file keeps its old
  // list.
  if (!message.empty()) throw WorkError(message);
  SaveChangedSettings(tovi);
  return 0;
}

// The row (from 0) that N of the command line names, in the list as it is now.
std::size_t RowOf(const CommandLine& command_line, const web::FavoritesList& favorites) {
  // Reads words()[2] unchecked, so callers test the word count first. They also open the settings
  // before this, as N is measured against the list they hold.
  const std::optional<int> number = ParseInt(command_line.words()[2]);
  if (!number) throw UsageError("N must be a favorite's number");
  const std::size_t count = favorites.All().size();
  // With three favorites "3" gives row 2, while "0" and "4" are refused. The test for less than 1
  // is needed for 0, which is not above the count but would become a huge row once 1 is taken off.
  // A word that is no number is a usage error, exit code 2; a number outside the list is a
  // WorkError, exit code 1.
  if (*number < 1 || static_cast<std::size_t>(*number) > count) {
    throw WorkError("there is no favorite " + std::to_string(*number) + " (the list has " +
                    std::to_string(count) + ")");
  }
  return static_cast<std::size_t>(*number - 1);
}

int Remove(CommandLine& command_line, Tovi& tovi) {
  if (command_line.words().size() != 3) throw UsageError(kUsage);
  OpenSettingsForChange(tovi, "changing favorites");
  web::FavoritesList favorites(tovi.settings());
  // The row is worked out from the same list object that removes it, so the number and the list
  // cannot disagree.
  favorites.Remove({RowOf(command_line, favorites)});
  SaveChangedSettings(tovi);
  return 0;
}

// The name and address fields as typed. Neither may be left empty: the schedules stop at the
// first favorite without a name, and a page without an address cannot be read.
void FillFields(const CommandLine& command_line, web::Favorite& values) {
  // An option left out keeps the field as it is; one given as "" is refused, which is why presence
  // and emptiness are tested apart.
  if (std::optional<std::string> name = command_line.option("name")) {
    if (name->empty()) {
      throw WorkError("a favorite needs a name: the schedules stop at the first one without");
    }
    values.name = command_line.Internal(*name);
  }
  if (std::optional<std::string> url = command_line.option("url")) {
    if (url->empty()) throw WorkError(Sjis("URLを指定してください"));
    values.address = command_line.Internal(*url);
  }
}

int Set(CommandLine& command_line, Tovi& tovi) {
  if (command_line.words().size() != 3) throw UsageError(kUsage);
  command_line.RefuseOptionsOutside({"name", "url", "start", "time", "days"}, "favorites set");
  const web::ScheduleRequest schedule = ScheduleRequestOf(command_line);
  // Checked before the settings are opened, so a `set` that asks for no change never takes the
  // folder's lock.
  if (schedule.empty() && !command_line.option("name") && !command_line.option("url")) {
    throw UsageError("give at least one of --name, --url, --start, --time and --days");
  }
  OpenSettingsForChange(tovi, "changing favorites");
  web::FavoritesList favorites(tovi.settings());
  web::FavoriteEditor editor(favorites, RowOf(command_line, favorites));
  // Writes straight into the editor's values. If a later step throws, Ok and the save are not
  // reached and the file stays unchanged.
  FillFields(command_line, editor.values());
  const web::Favorite& values = editor.values();
  // The favorite's present start condition, time and days go in beside the request, so the answer
  // can be worked out from both when only some of the options are given.
  const web::ScheduleAnswer answer =
      web::AnswerSchedule({values.start_condition, values.time}, values.days,
                          web::StartConditionDialog::kAllChoices, schedule);
  if (!answer.refusal.empty()) throw WorkError(answer.refusal);
  editor.ApplyStartCondition(answer.schedule);
  editor.ApplyDays(answer.days);
  // Comes after both Apply calls, so the editor is confirmed with the name, address, start
  // condition and days all in place, and the save then follows.
  editor.Ok();
  SaveChangedSettings(tovi);
  return 0;
}

constexpr OptionInfo kFavoritesOptions[] = {
    {.name = "name",
     .value_name = "NAME",
     .help = "add, set: the favorite's name (add: 名称なし when not given)"},
    {.name = "url", .value_name = "URL", .help = "set: the page address, stored as typed"},
    kStartOption,
    kTimeOption,
    kDaysOption,
};

}  // namespace

OptionTable FavoritesOptions() { return kFavoritesOptions; }

int RunFavoritesCommand(CommandLine& command_line) {
  command_line.Parse(FavoritesOptions());
  const auto& words = command_line.words();
  if (words.size() < 2) throw UsageError(kUsage);
  HeadlessRuntime runtime(command_line);
  runtime.Create();
  // `set` and `add` come first because they take options and check their own set. Whatever is
  // left, unknown words included, passes the refusal below with nothing allowed, so `favorites
  // list --url X` is an error.
  if (words[1] == "set") return Set(command_line, runtime.tovi());
  if (words[1] == "add") {
    command_line.RefuseOptionsOutside({"name"}, "favorites add");
    return Add(command_line, runtime.tovi());
  }
  command_line.RefuseOptionsOutside({}, "favorites " + words[1]);
  // The word count is part of the test, so `favorites list 3` falls through to the usage error.
  if (words[1] == "list" && words.size() == 2) return List(command_line, runtime.tovi());
  if (words[1] == "remove") return Remove(command_line, runtime.tovi());
  throw UsageError(kUsage);
}

}  // namespace tovi::cli
