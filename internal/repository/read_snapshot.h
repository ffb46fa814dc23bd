#pragma once
// Several reads that must agree with each other (totals and rows, a balance
// and the days after it) share one read transaction.
#include "internal/core/expected.h"
#include "internal/db/connection.h"

namespace orlix::repository {

// A deferred transaction: its first read fixes the snapshot every later read
// of it sees. Ended (it changes nothing) when it goes out of scope.
class ReadSnapshot {
public:
    explicit ReadSnapshot(db::Connection& conn) : conn_(conn) {}
    ~ReadSnapshot() {
        if (open_) (void)conn_.Exec("COMMIT");
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;
    Status Begin() {
        TRY(conn_.Exec("BEGIN"));
        open_ = true;
        return Ok();
    }

private:
    db::Connection& conn_;
    bool open_ = false;
};

}  // namespace orlix::repository
