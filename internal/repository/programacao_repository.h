#pragma once
// Spreadsheet report programmes: stored recipes whose items each become one
// SQL sum over the ledger, written into given cells of a workbook template.
#include <string>
#include <string_view>
#include <vector>

#include "internal/db/holder.h"
#include "internal/models/records.h"

namespace orlix::repository {

// One item's sum in its two forms. The display form shows every value inline
// for the user to read; the executable form carries the same text with a "?"
// in each value's place and the values, in order, in Args. Only the
// executable form is ever run, so nothing typed into an item or a request
// becomes SQL text.
struct ItemSQL {
    std::string Display;
    std::string Executable;
    db::Args Args;
};

// Fetches the database handle from the holder for each operation; never
// keeps one. Every operation runs plain statements, outside transactions.
class ProgramacaoRepository {
public:
    explicit ProgramacaoRepository(db::Holder& holder) : holder_(holder) {}

    // Ordered by number.
    Expected<std::vector<models::Programacao>> GetProgramacoes();
    // No such programme is an error.
    Expected<models::Programacao> GetProgramacaoByNumero(int64_t numero);
    // Numero below 1 inserts (the database assigns the number); otherwise
    // updates that programme, a missing one changing nothing. Answers the
    // programme's number (the new one after an insert).
    Expected<int64_t> SaveProgramacao(const models::Programacao& p);
    // Items first (their failure is ignored), then the programme.
    Status DeleteProgramacao(int64_t numero);

    // Ordered by item number.
    Expected<std::vector<models::ProgramacaoItem>> GetProgramacaoItems(int64_t numero);
    // Item 0 takes the programme's highest item number plus one; an existing
    // (programme, item) pair has its other fields replaced.
    Status SaveProgramacaoItem(models::ProgramacaoItem item);
    Status DeleteProgramacaoItem(int64_t numero, int64_t item);

    // Dates are YYYY-MM-DD texts; an empty one shows as the marker
    // ":data_inicial" / ":data_final" in the display form. `restrito` hides
    // entries of boxes reserved to administrators. Never fails.
    static ItemSQL MontarItemSQL(std::string_view dataInicial, std::string_view dataFinal,
                                 const models::ProgramacaoItem& item, bool restrito);
    // Runs the executable form and reads its one value, `soma`.
    Expected<double> ExecuteItemSQL(const ItemSQL& sql);

private:
    db::Holder& holder_;
};

}  // namespace orlix::repository
