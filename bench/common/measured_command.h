#pragma once
// Runs a shell command in a folder under /usr/bin/time and reads back its
// wall time and peak resident memory, for benchmarks of whole processes.
#include <cstdint>
#include <string>

namespace orlix::bench {

struct Measured {
    bool ok = false;
    double ms = 0;         // wall time of the command
    int64_t peakKiB = -1;  // its peak resident memory
};

// The command's output goes to out.log in dir.
Measured RunMeasured(const std::string& command, const std::string& dir);

// sqlite3's own .import of a legacy CSV into the fluxo table of dbFile.
std::string Sqlite3ImportCommand(const std::string& dbFile, const std::string& csv);

// The yardstick for an import: a database made by the program whose fluxo
// table then loses every index and trigger, so sqlite3's .import into it is
// the bare cost of writing the rows.
bool MakeBareImportTarget(const std::string& dbFile);

}  // namespace orlix::bench
