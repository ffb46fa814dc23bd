/*
 * Produces random but repeatable ledger entries and inserts them. WriteEntries prepares one
 * statement and, for each row, binds the values that EntryMaker::Next returns. Next picks a box
 * and a chart line by weight, then draws dates, amount and texts to suit them. All draws come from
 * one generator, so adding, removing or reordering a draw changes the entries that follow for a
 * given seed. The catalogue should be written first, as the entries carry its codes.
 */
#include "entries.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "catalog.h"

namespace orlix::gen {
namespace {

constexpr std::array kPeople = {"ANA PAULA", "CARLOS", "JOAO", "MARIA", "PEDRO", "LUCIANA", "RAFAEL", "BEATRIZ"};
constexpr std::array kCompanies = {"DISTRIBUIDORA SOL", "ATACADAO CENTRAL", "PAPELARIA ALFA", "AUTO POSTO BR",
                                   "TRANSPORTES RAPIDO", "GRAFICA MODELO", "TECNO SISTEMAS", "CONSTRUTORA NORTE",
                                   "MERCADO BOM PRECO", "FARMACIA VIDA"};
// Listing admin twice gives it two draws in five.
constexpr std::array kUsers = {"admin", "admin", "maria", "joao", "operador"};
constexpr std::array kObservations = {
    "Pagamento parcial, saldo na próxima semana",
    "Conferido com o extrato bancário",
    "Aguardando nota fiscal do fornecedor",
    "Valor ajustado conforme acordo com o cliente",
    "Lançamento recorrente mensal",
    "Desconto de pontualidade aplicado",
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
struct Date {
    int y, m, d;
};
// Counts from 1 March of year 0, which puts the leap day at the end of a year. Day 0 becomes
// 719468: era 4, year 369 of the era, day 306 of that year, month index 10, hence 1970-01-01.
Date CivilFromDays(int64_t z) {
    z += 719468;
    // Division truncates toward zero, so negative values are shifted first to land in the era
    // below.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the counted year that began the March before, so they add
    // one.
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}
// The inverse of CivilFromDays: 1970-01-01 is taken as year 1969, day 306, and comes back as 0.
int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int CurrentYear() {
    // Rounds down to whole days in UTC, so the year can differ from local time around New Year.
    auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()).time_since_epoch().count();
    return CivilFromDays(days).y;
}

std::string DateTimeText(int64_t days, int seconds) {
    // seconds counts from midnight and must stay below 86400; 27000 gives 07:30:00.
    Date c = CivilFromDays(days);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", c.y, c.m, c.d, seconds / 3600, seconds / 60 % 60,
                       seconds % 60);
}

class EntryMaker {
public:
    explicit EntryMaker(uint64_t seed)
        : rng_(seed),
          firstDay_(DaysFromCivil(CurrentYear() - 4, 1, 1)),
          lastDay_(DaysFromCivil(CurrentYear(), 12, 31)),
          boxPick_(Picker(CashBoxes())),
          linePick_(Picker(ChartLines())) {}

    // The values must keep the order of the sixteen columns in the INSERT of WriteEntries, as they
    // are bound by position.
    db::Args Next() {
        const CashBox& box = CashBoxes()[boxPick_(rng_)];
        const ChartLine& line = ChartLines()[linePick_(rng_)];
        int64_t day = Uniform(firstDay_, lastDay_);
        double value = Amount(line);
        int64_t registered = day - Uniform(0, 3);
        // About 60% fall due on the day itself; the others are drawn from 0 to 45 days later.
        int64_t due = day + (Chance(0.4) ? Uniform(0, 45) : 0);
        std::string stamp = DateTimeText(registered, static_cast<int>(Uniform(7 * 3600, 19 * 3600)));
        // A braced list is evaluated from left to right, which fixes the order of the draws inside
        // it.
        return {int64_t{box.code},
                DateTimeText(day, 0),
                DocumentNumber(),
                History(line, day),
                int64_t{line.code},
                line.type == 'R' ? value : 0.0,
                line.type == 'D' ? value : 0.0,
                DateTimeText(due, 0),
                stamp,
                int64_t{Chance(0.7) ? 1 : 0},
                Chance(0.05) ? std::string(Pick(kObservations)) : std::string(),
                std::string(Pick(kUsers)),
                stamp,
                stamp,
                std::string(Chance(0.02) ? "S" : "N"),
                line.mnemonic};
    }

private:
    // The distribution returns positions, not codes, so weights are collected in the order of the
    // list that Next indexes.
    template <class T>
    static std::discrete_distribution<size_t> Picker(const std::vector<T>& items) {
        std::vector<int> weights;
        for (const auto& item : items) weights.push_back(item.weight);
        return std::discrete_distribution<size_t>(weights.begin(), weights.end());
    }
    // Both ends are included, which is why Pick subtracts one from the size; lo must not exceed
    // hi.
    int64_t Uniform(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    template <class Arr>
    const char* Pick(const Arr& items) {
        return items[static_cast<size_t>(Uniform(0, static_cast<int64_t>(items.size()) - 1))];
    }

    // Mostly small amounts, some large ones, in cents.
    double Amount(const ChartLine& line) {
        // Drawing the exponent evenly makes 10 to 100 as likely as 100 to 1000. An exponent of 2.5
        // gives 316.23; expenses reach about 10000 and revenues about 15849.
        double exponent = std::uniform_real_distribution<double>(1.0, line.type == 'R' ? 4.2 : 4.0)(rng_);
        return std::round(std::pow(10.0, exponent) * 100.0) / 100.0;
    }

    std::string DocumentNumber() {
        // Eight equally likely forms, the last an empty number. A cheque is padded to six digits,
        // so 42 gives CHQ 000042.
        switch (Uniform(0, 7)) {
            case 0: return fmt::format("NF {}", Uniform(1000, 99999));
            case 1: return "BOLETO";
            case 2: return "PIX";
            case 3: return fmt::format("TED {}", Uniform(100, 9999));
            case 4: return fmt::format("CHQ {:06}", Uniform(1, 999999));
            case 5: return "DEBITO";
            case 6: return fmt::format("REC-{}/{:03}", Uniform(2020, 2030), Uniform(1, 999));
            default: return "";
        }
    }

    std::string History(const ChartLine& line, int64_t day) {
        Date c = CivilFromDays(day);
        // Case 0 names the month of the entry's own date, as in Aluguel 03/2024; the default
        // wording depends on whether the line is a revenue.
        switch (Uniform(0, 5)) {
            case 0: return fmt::format("{} {:02}/{}", line.name, c.m, c.y);
            case 1: return fmt::format("PAGTO {}", Pick(kCompanies));
            case 2: return fmt::format("{} - {}", line.name, Pick(kPeople));
            case 3: return fmt::format("{} PARC {}/{}", line.mnemonic, Uniform(1, 12), 12);
            case 4: return fmt::format("CONSORCIO {}/87", Uniform(1, 87));
            default: return line.type == 'R' ? fmt::format("RECEBIMENTO {}", Pick(kCompanies))
                                             : fmt::format("NF {} {}", Uniform(1000, 99999), Pick(kCompanies));
        }
    }

    std::mt19937_64 rng_;
    int64_t firstDay_, lastDay_;
    std::discrete_distribution<size_t> boxPick_, linePick_;
};

}  // namespace

Status WriteEntries(db::Connection& conn, int64_t count, uint64_t seed) {
    // The entry's own code is left out of the columns, so the database assigns it.
    auto stmt = TRY(conn.Prepare(
        "INSERT INTO fluxo (codigocontas, datamovimento, numerodocumento, historico, codigoplanodecontas, "
        "valorentrada, valorsaida, dataocorrencia, datacadastro, confirmacao, observacao, usuario, dataatualizacao, "
        "datainclusao, excluido, conta) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    EntryMaker maker(seed);
    for (int64_t i = 0; i < count; ++i) {
        TRY(stmt.Bind(maker.Next()));
        TRY(stmt.Step());
        // SQLite refuses new bindings on a statement that has been stepped but not reset, so this
        // has to come before the next Bind.
        TRY(stmt.Reset());
    }
    return Ok();
}

}  // namespace orlix::gen
