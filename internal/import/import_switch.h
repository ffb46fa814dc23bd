#pragma once
// Whether the menus offer the legacy import: only where the legacy database
// sits in the working directory or an administrator left a marker file there.
#include <string>
#include <vector>

namespace orlix::importer {

// The marker names, in the order they are tested.
const std::vector<std::string>& ImportMarkerFiles();

// True when any marker exists in the working directory (any kind of entry;
// its contents are never read).
bool checkMDBImportEnabled();

}  // namespace orlix::importer
