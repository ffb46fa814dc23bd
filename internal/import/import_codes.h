#pragma once
// Before entries are imported: the cash-box and chart-line codes they use
// that name nothing, neither in the database (after a replace, only what
// the same import brings) nor among the boxes and lines imported with them.
// A CSV file holds only entries, so its codes must already exist; entries
// with unknown codes would show without a box or line name.
#include <string>
#include <vector>

#include "internal/core/expected.h"
#include "internal/repository/contas_repository.h"

namespace orlix::importer {

struct UnmatchedCodes {
    std::vector<std::string> caixas;  // codigocontas values, in order of first use
    std::vector<std::string> planos;  // codigoplanodecontas values
    bool empty() const { return caixas.empty() && planos.empty(); }
};

Expected<UnmatchedCodes> FindUnmatchedCodes(repository::ContasRepository* contas, const std::string& file, const std::vector<std::string>& tables,
                                            bool replace);

}  // namespace orlix::importer
