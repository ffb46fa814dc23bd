/*
 * Builds the disk folder and the matching web address of a saved report; both must get the same
 * admin value to name the same file.
 */
#include "internal/reports/output_folder.h"

#include <filesystem>

namespace orlix::reports {

std::string OutputFolder(const std::string& dataDir, bool admin) {
    std::filesystem::path folder = std::filesystem::path(dataDir) / "saida";
    if (!admin) folder /= kSharedOutputFolder;
    return folder.string();
}

std::string OutputUrl(const std::string& fileName, bool admin) {
    return std::string("/saida/") + (admin ? "" : std::string(kSharedOutputFolder) + "/") + fileName;
}

}  // namespace orlix::reports
