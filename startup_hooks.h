#pragma once
// Calls from start-up into subsystems that live elsewhere (the workbook
// templates, the window launcher, the legacy import).
#include <string>
#include <vector>

#include "internal/core/expected.h"
#include "internal/db/holder.h"

namespace orlix::shell {

// Copies the built-in workbook templates into the data directory; failures
// are ignored.
void PrepareDataDirectory(const std::string& dataDir);

// Opens the application window on its own thread, without waiting.
void StartAppWindow(const std::string& address, bool kiosk);

// Imports the legacy tables from an Access (or CSV) file into the database
// the holder keeps open; the web layer is not involved.
Status RunLegacyImport(db::Holder& holder, const std::string& dbPath, const std::string& dataDir,
                       const std::string& file, const std::vector<std::string>& tables, bool replace);

}  // namespace orlix::shell
