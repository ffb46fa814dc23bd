#pragma once
// The Windows route for Access files: a PowerShell script that opens the
// file through the Access OLE DB providers and prints the table as CSV. The
// script is built (and tested) on every system; running it is Windows-only.
#include <string>
#include <string_view>

#include "internal/core/expected.h"
#include "internal/import/import_extract.h"

namespace orlix::importer {

// Text for the inside of a single-quoted PowerShell string: every quote
// that PowerShell reads as a single quote (', and the typographic ‘ ’ ‚ ‛)
// doubled, so the text cannot end the string early.
std::string EscapePowerShellSingleQuoted(std::string_view text);

// The export script for one table of the file (made absolute). Fails, and
// builds nothing, when the table is not an import table.
Expected<std::string> BuildAccessExportScript(const std::string& path, const std::string& table);

// One argument of a Windows command line, quoted so that the program's
// argument parser gets it back unchanged.
std::string QuoteWindowsArgument(std::string_view arg);

// The 32-bit PowerShell under the given SystemRoot ("C:\Windows" when empty).
std::string PowerShell32Path(const std::string& systemRoot);

// The script's standard output read as CSV (comma, lenient quotes): the
// first record is the header.
Expected<ExtractedTable> ParseAccessExport(std::string output, const std::string& table);

#ifdef _WIN32
// Runs the script with the 64-bit PowerShell on the search path, then the
// 32-bit one; answers the standard output of the first successful run.
Expected<std::string> executePowerShellScript(const std::string& script);
Expected<ExtractedTable> extractMDBWindows(const std::string& path, const std::string& table);
#endif

}  // namespace orlix::importer
