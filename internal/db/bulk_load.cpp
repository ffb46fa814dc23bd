/*
 * Sets a table's indexes and chosen triggers aside and later makes them again from their own SQL.
 * SuspendUpkeep reads the definitions from sqlite_master, drops the objects and hands back the
 * statements, which ResumeUpkeep runs. Once the drops are done the definitions live only in that
 * result, so the caller must keep it until the resume.
 */
#include "internal/db/bulk_load.h"

namespace orlix::db {
namespace {

// An identifier read back from sqlite_master, quoted for a DROP statement.
std::string QuotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        // A quote inside the name is doubled, as SQL requires: a"b becomes "a""b".
        if (c == '"') out += '"';
    }
    return out + "\"";
}

struct Stored {
    std::string type, name, sql;
};

Expected<std::vector<Stored>> UpkeepOf(Connection& conn, std::string_view table) {
    std::vector<Stored> found;
    // Automatic indexes (primary keys, UNIQUE) have no SQL and stay: they
    // are part of the table.
    TRY(
        conn.Query("SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('index', 'trigger') "
                   "AND sql IS NOT NULL ORDER BY type, name",
                   {std::string(table)}, [&](const Row& r) -> Status {
                       found.push_back({r.Text(0), r.Text(1), r.Text(2)});
                       return Ok();
                   }));
    return found;
}

}  // namespace

Expected<SuspendedUpkeep> SuspendUpkeep(Connection& conn, std::string_view table, const TriggerFilter& rebuilt) {
    SuspendedUpkeep upkeep;
    // The list is read to its end before the first DROP, so no query on sqlite_master is open
    // while the schema changes.
    for (const auto& item : TRY(UpkeepOf(conn, table))) {
        const bool index = item.type == "index";
        // Indexes always go; without a filter every trigger stays.
        if (!index && !(rebuilt && rebuilt(item.name))) continue;
        TRY(conn.Exec(std::string(index ? "DROP INDEX " : "DROP TRIGGER ") + QuotedName(item.name)));
        (index ? upkeep.indexes : upkeep.triggers).push_back(item.sql);
    }
    return upkeep;
}

Status ResumeUpkeep(Connection& conn, const SuspendedUpkeep& upkeep) {
    for (const auto& sql : upkeep.indexes) TRY(conn.Exec(sql));
    for (const auto& sql : upkeep.triggers) TRY(conn.Exec(sql));
    return Ok();
}

}  // namespace orlix::db
