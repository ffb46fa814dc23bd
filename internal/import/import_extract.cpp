/*
 * Turns a legacy file into one table held in memory, with the reader chosen by the file's
 * extension. ExtractTableData sends CSV paths to readCSVFile and Access paths to ExtractMDB, whose
 * body depends on the platform. The extension tests expect what FileExtension returns: lower case,
 * dot included.
 */
#include "internal/import/import_extract.h"

#include "internal/import/import_csv.h"

namespace orlix::importer {

std::string FileExtension(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return "";
    // The dot stays in the result: "dir.old/Fluxo.CSV" gives ".csv", and "name." gives ".".
    std::string ext = name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

bool IsCsvExtension(const std::string& ext) { return ext == ".csv" || ext == ".txt"; }
bool IsAccessExtension(const std::string& ext) { return ext == ".mdb" || ext == ".accdb"; }

Expected<ExtractedTable> ExtractTableData(const std::string& path, const std::string& table) {
    std::string ext = FileExtension(path);
    if (IsCsvExtension(ext)) return readCSVFile(path);
    if (IsAccessExtension(ext)) return ExtractMDB(path, table);
    return Error("formato não suportado: " + ext);
}

Expected<ExtractedTable> readCSVFile(const std::string& path) {
    auto opened = CsvReader::OpenFile(path);
    if (!opened) return Wrap("erro ao ler arquivo CSV", opened.error());
    // The reader belongs to `opened`, which must live as long as this reference.
    CsvReader& reader = **opened;
    ExtractedTable table;
    std::vector<std::string> fields;
    bool first = true;
    for (;;) {
        auto more = reader.Next(fields);
        if (!more) return Wrap(reader.IoFailed() ? "erro ao ler arquivo CSV" : "erro ao analisar CSV", more.error());
        if (!*more) break;
        if (first) table.header = fields;
        else table.records.push_back(fields);
        first = false;
    }
    // Still set only when not even a header was read; a header alone gives a table without
    // records.
    if (first) return Error("o arquivo CSV está vazio");
    return table;
}

}  // namespace orlix::importer
