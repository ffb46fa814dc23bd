#pragma once
// Where produced workbooks are saved. An administrator's may hold reserved
// cash boxes, so they stay in saida/ where only administrators read; an
// ordinary user's go to saida/comum/, the only part of saida/ ordinary
// users can list and download.
#include <string>

namespace orlix::reports {

inline constexpr const char* kSharedOutputFolder = "comum";
std::string OutputFolder(const std::string& dataDir, bool admin);
// The /saida/ address of a file saved there.
std::string OutputUrl(const std::string& fileName, bool admin);

}  // namespace orlix::reports
