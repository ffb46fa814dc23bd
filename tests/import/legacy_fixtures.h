#pragma once
// The legacy Dravik fixtures (kept in tests/import/fixtures/legacy) and a
// damaged copy made from them.
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_dir.h"

namespace orlix::testing {

inline constexpr const char* kLegacyMdb = ORLIX_LEGACY_FIXTURES "/dravik.mdb";
inline constexpr const char* kLegacyAccdb = ORLIX_LEGACY_FIXTURES "/dravik.accdb";
inline constexpr const char* kLegacyCsv = ORLIX_LEGACY_FIXTURES "/fluxo_export.csv";

// A copy of dravik.mdb whose catalogue names the chart-of-accounts table
// "planodecontaz", so "planodecontas" cannot be found while every other
// table still reads. The name is stored once, in UTF-16.
inline std::string PatchedWithoutPlanoDeContas(const testing::TempDir& dir) {
    std::ifstream in(kLegacyMdb, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto utf16 = [](const std::string& ascii) {
        std::string out;
        for (char c : ascii) out += std::string(1, c) + '\0';
        return out;
    };
    size_t at = bytes.find(utf16("planodecontas"));
    if (at != std::string::npos) bytes.replace(at, 26, utf16("planodecontaz"));
    std::string path = dir.File("sem_plano.mdb");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace orlix::testing
