#pragma once
// The files the program is delivered with: the factory settings file, "Template.Txt" and the
// sample scripts. A program folder without a settings file is given them before its first load,
// so a first start works with the factory values rather than the table's empty defaults.

#include "platform/secret_store.h"
#include "platform/ui.h"
#include "settings/program_folder.h"

namespace tovi {

// Does nothing when the settings file exists. Existing template or script files are never
// overwritten. False when a file could not be written.
bool InstallDeliveredFiles(const ProgramFolder& folder, Ui& ui, SecretStore& secrets,
                           const class EventLoop& clock);

}  // namespace tovi
