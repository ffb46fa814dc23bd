#pragma once
// A forward-only reader over the whole visible ledger, for the CSV export.
// It holds one database lease, one connection and one read transaction for
// its whole life, so concurrent saves or a restore can neither duplicate,
// skip nor mix rows, and memory stays flat however large the ledger is.
// Destroy it on the thread that opened it (the lease is per thread).
#include <cstddef>
#include <optional>
#include <vector>

#include "internal/db/holder.h"
#include "internal/models/records.h"

namespace orlix::repository {

class FluxoCursor {
public:
    ~FluxoCursor();
    FluxoCursor(const FluxoCursor&) = delete;
    FluxoCursor& operator=(const FluxoCursor&) = delete;

    // Replaces batch with up to max further entries; an empty batch means the
    // end. An error leaves the cursor unusable.
    Status Next(std::vector<models::Fluxo>& batch, size_t max);

private:
    friend class FluxoRepository;
    FluxoCursor(db::Holder::Lease lease, db::Database::Pooled conn);
    Status Start(const std::string& sql, const db::Args& args);

    db::Holder::Lease lease_;
    db::Database::Pooled conn_;
    db::Statement stmt_;
    bool inTransaction_ = false;
    bool hasRow_ = false;  // a stepped row waits to be read
};

}  // namespace orlix::repository
