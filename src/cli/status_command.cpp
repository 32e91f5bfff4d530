// `tovi status`: the delivery record, one line per message the relay knows.

#include "settings/program_folder.h"
#include "cli/commands.h"
#include "mail/delivery_record.h"

namespace tovi::cli {

int RunStatusCommand(CommandLine& command_line) {
  command_line.Parse({});
  if (command_line.words().size() != 1) throw UsageError("usage: tovi status");
  // Only the folder is resolved; this command creates no Tovi object and opens no settings to read
  // the record.
  const ProgramFolder folder =
      ProgramFolder::Resolve(command_line.home(), command_line.executable());
  DeliveryRecord record(folder.delivery_record());
  if (!record.Load()) throw WorkError(record.error());
  for (const auto& [key, entry] : record.entries()) {
    // Three tab-separated fields, with the reason as a fourth only when there is one. A message
    // with 2 of its 3 pieces accepted shows "2/3".
    std::string line = key + "\t" + std::string(DeliveryStateName(entry.state)) + "\t" +
                       std::to_string(entry.accepted) + "/" + std::to_string(entry.pieces);
    if (!entry.reason.empty()) line += "\t" + entry.reason;
    command_line.PrintLine(line);
  }
  return 0;
}

}  // namespace tovi::cli
