#pragma once
// Legacy tables as header and records of text: from a CSV export, or from
// the Access database (mdbtools here, PowerShell and OLE DB on Windows).
#include <string>
#include <vector>

#include "internal/core/expected.h"
#include "internal/repository/fluxo_import.h"

namespace orlix::importer {

struct ExtractedTable {
    std::vector<std::string> header;
    std::vector<repository::ImportRecord> records;
};

// The last path element's part from its last dot on, lower-cased; "" when
// it has no dot (dots in folder names do not count).
std::string FileExtension(const std::string& path);
bool IsCsvExtension(const std::string& ext);     // ".csv", ".txt"
bool IsAccessExtension(const std::string& ext);  // ".mdb", ".accdb"

// By extension: a CSV file (the table name is not used) or an Access table;
// anything else fails with "formato não suportado: <ext>".
Expected<ExtractedTable> ExtractTableData(const std::string& path, const std::string& table);

// The whole CSV file: the first record is the header.
Expected<ExtractedTable> readCSVFile(const std::string& path);

// One table of an Access file through the platform's route.
Expected<ExtractedTable> ExtractMDB(const std::string& path, const std::string& table);

}  // namespace orlix::importer
