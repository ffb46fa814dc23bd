/*
 * Opens a legacy table as a header, a record count and a factory of record sources.
 * OpenLegacyTable hands CSV files to ScanCsv, which reads the file through once to check and count
 * it, and CsvRecords then reads it again for each source. Other files are extracted into memory,
 * and their sources share that one copy.
 */
#include "internal/import/import_source.h"

#include <memory>

#include "internal/import/import_csv.h"
#include "internal/import/import_csv_columns.h"
#include "internal/import/import_extract.h"

namespace orlix::importer {
namespace {

Error CsvFailure(const CsvReader& reader, const Error& cause) {
    return Wrap(reader.IoFailed() ? "erro ao ler arquivo CSV" : "erro ao analisar CSV", cause);
}

// The records after the header, read anew from the file.
repository::RecordSource CsvRecords(const std::string& path) {
    struct State {
        std::unique_ptr<CsvReader> reader;
        std::vector<std::string> fields;
        bool started = false;
    };
    // Shared, so copies of the returned function go on with the same reader instead of each
    // starting over.
    auto state = std::make_shared<State>();
    return [path, state]() -> Expected<const repository::ImportRecord*> {
        if (!state->started) {
            // Set before opening: if that fails, the reader stays null and a later call answers
            // the end of the records rather than trying again.
            state->started = true;
            auto opened = CsvReader::OpenFile(path);
            if (!opened) return Wrap("erro ao ler arquivo CSV", opened.error());
            state->reader = std::move(*opened);
            // Read only to step past it; ScanCsv has already turned the header into column names.
            auto header = state->reader->Next(state->fields);
            if (!header) return CsvFailure(*state->reader, header.error());
        }
        if (!state->reader) return static_cast<const repository::ImportRecord*>(nullptr);
        auto more = state->reader->Next(state->fields);
        if (!more) return CsvFailure(*state->reader, more.error());
        if (!*more) return static_cast<const repository::ImportRecord*>(nullptr);
        // Points into the shared state, and the next call overwrites it, so a record must be used
        // or copied before asking for another.
        return &state->fields;
    };
}

Expected<LegacyTable> ScanCsv(const std::string& path) {
    auto opened = CsvReader::OpenFile(path);
    if (!opened) return Wrap("erro ao ler arquivo CSV", opened.error());
    CsvReader& reader = **opened;
    LegacyTable table;
    std::vector<std::string> fields;
    bool first = true;
    for (;;) {
        auto more = reader.Next(fields);
        if (!more) return CsvFailure(reader, more.error());
        if (!*more) break;
        if (first) {
            for (const auto& field : fields) table.header.push_back(ColumnForCsvHeader(field));
        } else {
            ++table.recordCount;
        }
        first = false;
    }
    if (first) return Error("o arquivo CSV está vazio");
    // Only the path is kept, so the file must stay in place and unchanged until the import has
    // read it.
    table.records = [path] { return CsvRecords(path); };
    return table;
}

}  // namespace

Expected<LegacyTable> OpenLegacyTable(const std::string& path, const std::string& table) {
    if (IsCsvExtension(FileExtension(path))) return ScanCsv(path);
    auto extracted = std::make_shared<ExtractedTable>(TRY(ExtractTableData(path, table)));
    LegacyTable out;
    out.header = extracted->header;
    out.recordCount = static_cast<int64_t>(extracted->records.size());
    out.records = [extracted] {
        repository::RecordSource inner = repository::RecordsOf(extracted->records);
        // Holding `extracted` keeps the records alive for as long as the source, even once the
        // LegacyTable is gone.
        return repository::RecordSource([extracted, inner] { return inner(); });
    };
    return out;
}

}  // namespace orlix::importer
