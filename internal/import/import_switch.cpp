/*
 * Looks for the marker names relative to the working directory and stops at the first hit. Nothing
 * is cached, so adding or removing a marker counts from the next call.
 */
#include "internal/import/import_switch.h"

#include <sys/stat.h>

namespace orlix::importer {

const std::vector<std::string>& ImportMarkerFiles() {
    static const std::vector<std::string> names = {"dravik.mdb",  "dravik.accdb",   "dravik.MDB",  "Dravik.mdb",
                                                   ".enable_import", "enable_import.txt", "importar.txt"};
    return names;
}

bool checkMDBImportEnabled() {
    for (const auto& name : ImportMarkerFiles()) {
        struct stat info;
        // Any stat failure, not just a missing file, moves on to the next name.
        if (::stat(name.c_str(), &info) == 0) return true;
    }
    return false;
}

}  // namespace orlix::importer
