#pragma once
#include "internal/db/holder.h"
#include "internal/models/records.h"

namespace orlix::repository {

// Fetches the database handle from the holder for each operation; never keeps one.
class ProgramacaoRepository {
public:
    explicit ProgramacaoRepository(db::Holder& holder) : holder_(holder) {}

private:
    db::Holder& holder_;
};

}  // namespace orlix::repository
