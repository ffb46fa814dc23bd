#pragma once
// The entry editor's fields read from a request, shared by the routes that
// save what the editor holds (one entry, or its installments).
#include "internal/models/records.h"
#include "internal/server/http/request.h"
#include "internal/server/ledger/fluxo_rules.h"

namespace orlix::server {

// The fields as typed, for CheckEntry.
EntryText TextFromForm(const Request& req);
// The entry the editor describes (amounts are left to CheckEntry).
models::Fluxo EntryFromForm(const Request& req);

}  // namespace orlix::server
