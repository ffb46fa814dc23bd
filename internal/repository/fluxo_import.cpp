// The legacy table import: one transaction, one prepared INSERT OR REPLACE.
#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "internal/db/bulk_load.h"
#include "internal/db/derived_data.h"
#include "internal/models/money_limit.h"
#include "internal/repository/fluxo_import_values.h"
#include "internal/repository/fluxo_repository.h"

namespace orlix::repository {
namespace {

using import_values::CleanCell;
using import_values::ColumnKind;
using import_values::Lower;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// What the loop needs of a mapped column, worked out once per import.
struct Target {
    ColMapping mapping;
    ColumnKind kind = ColumnKind::Text;
    bool emptyIsZeroMoney = false;    // valor*: an empty cell is 0.0
    bool emptyIsZeroInteger = false;  // codes and confirmation: an empty cell is 0
};

Target MakeTarget(const ColMapping& m) {
    Target t{m, import_values::Classify(m.ColType, m.DbColName)};
    std::string name = Lower(m.DbColName);
    t.emptyIsZeroMoney = name.rfind("valor", 0) == 0;
    t.emptyIsZeroInteger =
        !m.IsPK && (name == "confirmacao" || name == "codigocontas" || name == "codigoplanodecontas");
    return t;
}

bool IsNullWord(std::string_view cell) {
    return cell.size() == 4 && Lower(cell) == "null";
}

// Base 10, optional sign, the whole text, no overflow.
std::optional<int64_t> ParseKey(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

bool IsBlankRecord(const ImportRecord& record) {
    for (const auto& cell : record)
        if (!import_values::TrimSpace(cell).empty()) return false;
    return true;
}

// Primary-key values taken or already written. A key the database assigned
// is recorded too: a later record naming that number must not overwrite the
// entry that received it.
//
// Legacy keys are small, mostly consecutive numbers: they live in a bit per
// number (at most 8 MiB, for keys up to 2^26), which keeps a million-row
// import from spending tens of MiB on a hash set; larger keys go to one.
class KnownKeys {
public:
    explicit KnownKeys(const std::string& table) : fluxo_(table == "fluxo") {}

    bool Has(int64_t key) const {
        if (key >= 0 && key < kDenseLimit) return static_cast<size_t>(key) < dense_.size() && dense_[key];
        return sparse_.count(key) > 0;
    }
    void Add(int64_t key) {
        if (key >= 0 && key < kDenseLimit) {
            if (static_cast<size_t>(key) >= dense_.size()) dense_.resize(std::max<size_t>(key + 1, dense_.size() * 2));
            dense_[key] = true;
        } else {
            sparse_.insert(key);
        }
    }

    // NULL (let the database assign a key) or the number to write.
    db::Arg KeyFor(std::string_view cell) {
        auto key = ParseKey(cell);
        if (!key || *key <= 0) return nullptr;
        if (Has(*key)) return fluxo_ ? db::Arg(nullptr) : db::Arg(*key);
        Add(*key);
        return *key;
    }

private:
    static constexpr int64_t kDenseLimit = int64_t{1} << 26;
    bool fluxo_;
    std::vector<bool> dense_;
    std::unordered_set<int64_t> sparse_;
};

db::Arg ValueOf(const Target& t, const ImportRecord& record, KnownKeys& keys) {
    std::string_view cell;
    if (t.mapping.SourceIndex < record.size()) cell = CleanCell(record[t.mapping.SourceIndex]);
    if (cell.empty() || IsNullWord(cell)) {
        if (t.emptyIsZeroMoney) return 0.0;
        if (t.emptyIsZeroInteger) return int64_t{0};
        return nullptr;
    }
    if (t.mapping.IsPK) return keys.KeyFor(cell);
    return import_values::Normalize(t.kind, cell);
}

// A money cell that reads as a number must be one the program can store:
// "inf", "nan", "1e999" or an amount above the limit would break every total
// it joins. Text that is no number at all is left to the column, as before.
Status CheckMoney(const Target& t, const db::Arg& value, int64_t recordNumber) {
    if (t.kind != ColumnKind::Money || !std::holds_alternative<std::string>(value)) return Ok();
    const std::string& text = std::get<std::string>(value);
    double number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    bool whole = end == text.data() + text.size() && !text.empty();
    bool refused = whole && (ec == std::errc::result_out_of_range || (ec == std::errc() && !models::IsStorableMoney(number)));
    if (!refused) return Ok();
    return Error("valor fora do limite no registro " + std::to_string(recordNumber) + ", coluna " +
                 t.mapping.DbColName + ": \"" + text +
                 "\" (valores precisam ser números finitos de até 10.000.000.000.000); nada foi importado");
}

Expected<std::vector<ColumnInfo>> ReadColumns(db::Connection& conn, const std::string& table) {
    std::vector<ColumnInfo> columns;
    // cid, name, type, notnull, dflt_value, pk
    auto read = conn.Query("PRAGMA table_info(" + Quoted(table) + ")", {}, [&](const db::Row& row) -> Status {
        if (row.Columns() < 6 || row.IsNull(1)) return Ok();
        columns.push_back({row.Text(1), Upper(row.Text(2)), row.Int(5) > 0});
        return Ok();
    });
    if (!read) return Wrap("erro ao inspecionar tabela " + table, read.error());
    return columns;
}

// The keys already stored, read from the table's first key column only.
Status LoadExistingKeys(db::Connection& conn, const std::string& table, const std::vector<ColumnInfo>& columns,
                        KnownKeys& keys) {
    for (const auto& c : columns) {
        if (!c.IsPK) continue;
        std::string sql = "SELECT " + Quoted(c.Name) + " FROM " + Quoted(table) + " WHERE " + Quoted(c.Name) +
                          " IS NOT NULL";
        return conn.Query(sql, {}, [&](const db::Row& row) -> Status {
            auto cell = row.Value(0);
            if (cell.type == db::Cell::Type::Integer)
                keys.Add(cell.integer);
            else if (auto key = ParseKey(cell.text); cell.type == db::Cell::Type::Text && key)
                keys.Add(*key);
            return Ok();
        });
    }
    return Ok();
}

std::string InsertSql(const std::string& table, const std::vector<Target>& targets) {
    std::string cols, marks;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (i) {
            cols += ", ";
            marks += ", ";
        }
        cols += Quoted(targets[i].mapping.DbColName);
        marks += "?";
    }
    return "INSERT OR REPLACE INTO " + Quoted(table) + " (" + cols + ") VALUES (" + marks + ")";
}

struct ImportJob {
    const std::string& table;  // checked, lower-cased
    const std::vector<std::string>& header;
    const ImportRecord& first;
    const RecordSource& next;
    bool replace;
    const ImportProgress& progress;
};

Expected<int64_t> LoadRecords(db::Connection& conn, const ImportJob& job) {
    auto columns = TRY(ReadColumns(conn, job.table));
    std::vector<Target> targets;
    for (const auto& m : MatchHeader(job.header, columns)) targets.push_back(MakeTarget(m));
    if (targets.empty()) return Error("nenhum coluna do arquivo corresponde às colunas da tabela " + job.table);

    KnownKeys keys(job.table);
    if (job.replace) {
        if (auto st = conn.Exec("DELETE FROM " + Quoted(job.table)); !st)
            return Wrap("erro ao limpar tabela " + job.table, st.error());
    } else {
        if (auto st = LoadExistingKeys(conn, job.table, columns, keys); !st)
            return Wrap("erro ao ler as chaves de " + job.table, st.error());
    }

    auto insert = conn.Prepare(InsertSql(job.table, targets));
    if (!insert) return Wrap("erro ao preparar insert", insert.error());

    bool keyMapped = false;
    for (const auto& t : targets) keyMapped = keyMapped || t.mapping.IsPK;
    db::Args args(targets.size());
    int64_t written = 0, read = 0;
    auto write = [&](const ImportRecord& record) -> Status {
        ++read;
        if (IsBlankRecord(record)) return Ok();
        bool keyAssigned = false;
        for (size_t i = 0; i < targets.size(); ++i) {
            args[i] = ValueOf(targets[i], record, keys);
            TRY(CheckMoney(targets[i], args[i], read));
            keyAssigned = keyAssigned || (targets[i].mapping.IsPK && std::holds_alternative<std::nullptr_t>(args[i]));
        }
        Status inserted = insert->Bind(args);
        if (inserted) {
            if (auto stepped = insert->Step(); !stepped) inserted = stepped.error();
        }
        if (!inserted) return Wrap("erro ao inserir registro", inserted.error());
        if (keyMapped && keyAssigned) keys.Add(conn.LastInsertId());
        ++written;
        if (job.progress) job.progress(written);
        return Ok();
    };
    for (const ImportRecord* record = &job.first; record;) {
        TRY(write(*record));
        record = TRY(job.next());
    }
    return written;
}

// A load into an empty (or emptied) table is a bulk load: the indexes and
// triggers are set aside and made once at the end, instead of being kept up
// to date row by row. Rows added to a full table keep the per-row upkeep,
// which then costs less than rebuilding everything.
Expected<bool> IsBulkLoad(db::Connection& conn, const ImportJob& job) {
    if (job.replace) return true;
    return TRY(conn.QueryInt("SELECT NOT EXISTS (SELECT 1 FROM " + Quoted(job.table) + ")")) != 0;
}

// The summaries and the search index of the entries are rebuilt from the
// loaded table in one pass each, like its indexes.
Expected<int64_t> ImportInTransaction(db::Connection& conn, const ImportJob& job) {
    if (!TRY_WRAP("erro ao inspecionar tabela " + job.table, IsBulkLoad(conn, job))) return LoadRecords(conn, job);
    const bool ledger = job.table == "fluxo";
    const db::TriggerFilter derived = ledger ? db::TriggerFilter(db::KeepsDerivedData) : db::TriggerFilter();
    auto upkeep = TRY_WRAP("erro ao preparar a carga de " + job.table, db::SuspendUpkeep(conn, job.table, derived));
    const int64_t written = TRY(LoadRecords(conn, job));
    TRY_WRAP("erro ao refazer os índices de " + job.table, db::ResumeUpkeep(conn, upkeep));
    if (ledger) TRY_WRAP("erro ao refazer os resumos e a busca", db::RebuildDerivedData(conn));
    return written;
}

}  // namespace

std::vector<ColMapping> MatchHeader(const std::vector<std::string>& header, const std::vector<ColumnInfo>& columns) {
    std::vector<ColMapping> mappings;
    for (size_t i = 0; i < header.size(); ++i) {
        std::string key = Lower(import_values::TrimSpace(header[i]));
        size_t start = key.find_first_not_of("\"'[]");
        size_t end = key.find_last_not_of("\"'[]");
        key = start == std::string::npos ? std::string() : key.substr(start, end - start + 1);
        for (const auto& c : columns) {
            if (Lower(import_values::TrimSpace(c.Name)) != key) continue;
            mappings.push_back({i, c.Name, c.Type, c.IsPK});
            break;
        }
    }
    return mappings;
}

RecordSource RecordsOf(const std::vector<ImportRecord>& records) {
    return [&records, i = size_t{0}]() mutable -> Expected<const ImportRecord*> {
        if (i >= records.size()) return static_cast<const ImportRecord*>(nullptr);
        return &records[i++];
    };
}

Expected<int64_t> FluxoRepository::ImportTableStream(const std::string& table, const std::vector<std::string>& header,
                                                     const RecordSource& records, bool replace,
                                                     const ImportProgress& progress) {
    const ImportRecord* first = nullptr;
    if (!header.empty()) first = TRY(records());
    if (!first) return Error("nenhum dado para importar");
    auto name = ImportTableName(table);
    if (!name) return Error("tabela '" + table + "' não permitida para importação");

    auto lease = holder_.Use();
    auto conn = lease->Acquire();
    if (!conn) return Wrap("erro ao iniciar transação", conn.error());
    if (auto st = (*conn)->Exec("BEGIN IMMEDIATE"); !st) return Wrap("erro ao iniciar transação", st.error());
    auto written = ImportInTransaction(**conn, {*name, header, *first, records, replace, progress});
    if (!written) {
        (void)(*conn)->Exec("ROLLBACK");
        return written.error();
    }
    if (auto st = (*conn)->Exec("COMMIT"); !st) {
        (void)(*conn)->Exec("ROLLBACK");
        return Wrap("erro ao confirmar transação", st.error());
    }
    return *written;
}

Expected<int64_t> FluxoRepository::ImportTableRows(const std::string& table, const std::vector<std::string>& header,
                                                   const std::vector<ImportRecord>& records, bool replace) {
    return ImportTableStream(table, header, RecordsOf(records), replace);
}

Expected<int64_t> FluxoRepository::ImportFluxoRows(const std::vector<std::string>& header,
                                                   const std::vector<ImportRecord>& records, bool replace) {
    return ImportTableRows("fluxo", header, records, replace);
}

}  // namespace orlix::repository
