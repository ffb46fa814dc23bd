/*
 * Times an outside command and prepares the sqlite3 import used as a yardstick. RunMeasured takes
 * success from the shell's exit status and memory from the report that time leaves on disk.
 * MakeBareImportTarget has to run before the command from Sqlite3ImportCommand, whose DELETE needs
 * the fluxo table.
 */
#include "bench/common/measured_command.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "internal/db/bulk_load.h"
#include "internal/db/init.h"

namespace orlix::bench {

Measured RunMeasured(const std::string& command, const std::string& dir) {
    const std::string timeLog = dir + "/time.log";
    // dir has to be absolute, since both log paths are resolved after the cd.
    const std::string full = "cd '" + dir + "' && /usr/bin/time -v -o '" + timeLog + "' " + command + " > '" + dir +
                             "/out.log' 2>&1";
    Measured m;
    auto start = std::chrono::steady_clock::now();
    int status = std::system(full.c_str());
    m.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    m.ok = status == 0;
    std::ifstream in(timeLog);
    for (std::string l; std::getline(in, l);) {
        auto at = l.find("Maximum resident set size (kbytes): ");
        // 36 is the length of the label searched for; without such a line peakKiB stays -1.
        if (at != std::string::npos) m.peakKiB = std::atoll(l.c_str() + at + 36);
    }
    return m;
}

std::string Sqlite3ImportCommand(const std::string& dbFile, const std::string& csv) {
    // The heading is skipped because .import takes each record as data once the table exists.
    return "sqlite3 '" + dbFile + "' -cmd 'PRAGMA synchronous=NORMAL' -cmd 'DELETE FROM fluxo' -cmd '.mode csv' "
           "-cmd '.separator ;' '.import --skip 1 " + csv + " fluxo'";
}

bool MakeBareImportTarget(const std::string& dbFile) {
    auto made = db::InitDB(dbFile);
    if (!made) return false;
    auto conn = (*made)->Acquire();
    if (!conn) return false;
    // Every trigger goes with the indexes: the yardstick keeps nothing up to date.
    return db::SuspendUpkeep(**conn, "fluxo", [](std::string_view) { return true; }).has_value();
}

}  // namespace orlix::bench
