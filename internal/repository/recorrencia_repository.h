#pragma once
// Recurring entries: rent, payroll, taxes typed once. Each recurrence
// materialises its occurrences as pending ledger entries up to a horizon
// (12 months ahead by default), when saved, at start and once a day, never
// twice for the same day. An edit changes only its future pending entries;
// ending it soft-deletes only those. Confirmed and deleted entries are never
// touched.
#include <cstdint>
#include <string>
#include <vector>

#include "internal/core/expected.h"
#include "internal/core/schedule.h"
#include "internal/db/holder.h"
#include "internal/models/records.h"

namespace orlix::repository {

inline constexpr int kRecurrenceHorizonMonths = 12;

struct Recorrencia {
    int64_t Codigo = 0;  // 0 for a new one
    int64_t CodigoContas = 0;
    int64_t CodigoPlanoContas = 0;
    std::string NumeroDocumento;
    std::string Historico;
    double ValorEntrada = 0;
    double ValorSaida = 0;
    core::Step Passo;
    std::string Inicio;      // YYYY-MM-DD
    std::string Fim;         // YYYY-MM-DD or empty
    int64_t Quantidade = 0;  // occurrences in all; 0 for no limit
    bool Encerrada = false;
    // Read back only.
    std::string CaixaNome;
    std::string Proxima;  // the next pending occurrence's day, or empty
    int64_t Pendentes = 0;
};

class RecorrenciaRepository {
public:
    explicit RecorrenciaRepository(db::Holder& holder) : holder_(holder) {}

    // The recurrences the user may see (an ordinary user's never name a
    // reserved box), newest first.
    Expected<std::vector<Recorrencia>> List(const models::SessionUser& user);
    // Inserts (Codigo 0, the new code written back) or changes one and
    // materialises it, all in one transaction. NotFound for one the user
    // may not see or that has ended; Refused for a reserved box.
    Status Save(Recorrencia& r, const models::SessionUser& user, int horizonMonths = kRecurrenceHorizonMonths);
    // Ends it today: its entries after today that are still pending go.
    Status End(int64_t codigo, const models::SessionUser& user);
    // Every running recurrence up to the horizon (at start, once a day);
    // answers the number of entries created.
    Expected<int64_t> MaterialiseAll(int horizonMonths = kRecurrenceHorizonMonths);

private:
    db::Holder& holder_;
};

}  // namespace orlix::repository
