#pragma once
// The listing's select list and the reading of one of its rows into a Fluxo,
// shared by the ledger page and the CSV export so both show the same values.
#include <string>

#include "internal/db/statement.h"
#include "internal/models/records.h"

namespace orlix::repository {

// "SELECT <columns> FROM <table> LEFT JOIN planodecontas p ... LEFT JOIN contas c ...", the
// table being the ledger as LedgerTable names it.
std::string ListingSelectFrom(std::string_view table = "fluxo f");

// Fills an entry from a row of ListingSelectFrom(). A numeric column holding
// text that is no number cannot be read and fails the row.
Expected<models::Fluxo> ReadListingRow(const db::Row& row);
// The same into an entry read before, reusing its storage.
Status ReadListingRowInto(const db::Row& row, models::Fluxo& f);

// The seventeen table columns and the deleted verdict (no chart or box fields).
const std::string& TableColumnsSelect();
Expected<models::Fluxo> ReadTableRow(const db::Row& row);

}  // namespace orlix::repository
