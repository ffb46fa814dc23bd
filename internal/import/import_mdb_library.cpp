// Access files on systems without the Windows OLE DB providers: read with
// mdbtools' library, giving the header and records the Windows route gives
// (every column as text, dates in the stored form, flags as 1/0, money as
// plain decimals).
#ifndef _WIN32
#include <glib.h>
// glib first: mdbtools.h uses its types without including it.
#include <mdbtools.h>

#include <memory>

#include "internal/import/import_extract.h"

namespace orlix::importer {
namespace {

// Every bound buffer must hold bind_size bytes; a value as long as the
// buffer may have been cut, which is refused rather than imported short.
constexpr size_t kBindBytes = 1 << 20;

struct HandleCloser {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableFreer {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};

Error AccessError(const std::string& cause) { return Error("erro ao ler arquivo Access: " + cause); }

// The library's defaults would give month-first dates with two-digit years,
// which the import's day/month/year rule would misread.
std::unique_ptr<MdbHandle, HandleCloser> OpenAccess(const std::string& path) {
    std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(path.c_str(), MDB_NOFLAGS));
    if (!mdb) return mdb;
    mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_boolean_fmt_numbers(mdb.get());
    mdb_set_bind_size(mdb.get(), kBindBytes);
    return mdb;
}

Expected<ExtractedTable> ReadTable(MdbHandle* mdb, const std::string& table) {
    std::string name = table;
    std::unique_ptr<MdbTableDef, TableFreer> def(mdb_read_table_by_name(mdb, name.data(), MDB_TABLE));
    if (!def) return AccessError("tabela '" + table + "' não encontrada no arquivo");
    if (!mdb_read_columns(def.get())) return AccessError("colunas da tabela '" + table + "' ilegíveis");
    mdb_rewind_table(def.get());

    const unsigned columns = def->num_cols;
    ExtractedTable out;
    std::vector<std::unique_ptr<char[]>> buffers;
    std::vector<int> lengths(columns, 0);
    for (unsigned i = 0; i < columns; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
        out.header.emplace_back(col->name);
        buffers.emplace_back(new char[kBindBytes]());
        mdb_bind_column(def.get(), static_cast<int>(i + 1), buffers.back().get(), &lengths[i]);
    }
    // A 0 from fetch ends the table; calling again would start it over.
    while (mdb_fetch_row(def.get())) {
        repository::ImportRecord record;
        record.reserve(columns);
        for (unsigned i = 0; i < columns; ++i) {
            size_t len = lengths[i] > 0 ? static_cast<size_t>(lengths[i]) : 0;  // 0: NULL or empty
            if (len + 1 >= kBindBytes)
                return AccessError("valor longo demais na coluna '" + out.header[i] + "' da tabela '" + table + "'");
            record.emplace_back(buffers[i].get(), len);
        }
        out.records.push_back(std::move(record));
    }
    return out;
}

}  // namespace

Expected<ExtractedTable> ExtractMDB(const std::string& path, const std::string& table) {
    auto checked = repository::ImportTableName(table);
    if (!checked) return Error("tabela '" + table + "' não permitida para importação");
    // One handle per table: reading a second table on the same handle gave
    // wrong rows.
    auto mdb = OpenAccess(path);
    if (!mdb)
        return AccessError("não foi possível abrir '" + path +
                           "' (arquivo ausente ou em formato que o leitor de Access não reconhece)");
    return ReadTable(mdb.get(), *checked);
}

}  // namespace orlix::importer
#endif
