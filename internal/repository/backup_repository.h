#pragma once
#include <string>

#include "internal/db/holder.h"
#include "internal/models/records.h"

namespace orlix::repository {

class BackupRepository {
public:
    BackupRepository(db::Holder& holder, std::string dbPath, std::string dataDir)
        : holder_(holder), dbPath_(std::move(dbPath)), dataDir_(std::move(dataDir)) {}

private:
    db::Holder& holder_;
    std::string dbPath_;
    std::string dataDir_;
};

}  // namespace orlix::repository
