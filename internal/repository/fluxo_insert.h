#pragma once
// Writing a new entry inside a transaction the caller holds, for work that
// creates entries together with other rows (the bank reconciliation).
#include <string>

#include "internal/db/connection.h"
#include "internal/models/records.h"

namespace orlix::repository {

// The audit stamp written with every change ("YYYY-MM-DD HH:MM:SS", local).
std::string ChangeTime();

// Inserts `f` (dates already in the stored form) with the next code, written
// back into f.CodigoFluxo. An ordinary user cannot book into a reserved box
// (an error).
Status InsertFluxoRow(db::Connection& conn, models::Fluxo& f, const models::SessionUser& user, const std::string& now);

}  // namespace orlix::repository
