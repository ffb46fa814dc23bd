#pragma once
#include <string>

#include "internal/repository/backup_repository.h"

namespace orlix::repository {

class LimpezaRepository {
public:
    LimpezaRepository(db::Holder& holder, std::string dbPath, std::string dataDir)
        : holder_(holder), backups_(holder, dbPath, dataDir) {}

private:
    db::Holder& holder_;
    BackupRepository backups_;  // its own instance, for the safety copies
};

}  // namespace orlix::repository
