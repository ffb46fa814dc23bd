// Every report kind the program answers.
#include <array>

#include "internal/reports/definition.h"

namespace orlix::reports {

// One entry per kind, its definition in kinds/. The listing comes first: it
// answers any kind not named.
#define ORLIX_REPORT_KINDS(X) X(kListagem) X(kSintetico) X(kAnalitico) X(kFluxoFuturo) X(kDre) X(kCurvaAbc) X(kPrevisao)

namespace kinds {
#define ORLIX_DECLARE_KIND(name) extern const Definition name;
ORLIX_REPORT_KINDS(ORLIX_DECLARE_KIND)
#undef ORLIX_DECLARE_KIND
}  // namespace kinds

namespace {

#define ORLIX_KIND_ENTRY(name) &kinds::name,
const std::array kAll = {ORLIX_REPORT_KINDS(ORLIX_KIND_ENTRY)};
#undef ORLIX_KIND_ENTRY

}  // namespace

const Definition& FindDefinition(std::string_view kind) {
    for (const Definition* def : kAll)
        if (def->kind == kind) return *def;
    return *kAll.front();
}

}  // namespace orlix::reports
