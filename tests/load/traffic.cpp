/*
 * Drives a server with several client threads at once and records how each request ended. The
 * Traffic constructor starts one thread per connection; each draws random requests from its own
 * Requests object, sends them one after another and keeps its results to itself. When Stop raises
 * the shared flag, each thread finishes its current request and merges its results into result_
 * under the mutex. Stop joins the threads before it returns that total. Saves carry unique marks,
 * sorted by outcome, so that they can later be compared with the database.
 */
#include "tests/load/traffic.h"

#include <httplib.h>

#include <chrono>
#include <random>

namespace orlix::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kNotesPerKind = 5;

// Steady time, so a change of the system clock during the run does not distort latencies.
int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// Words that occur in generated histories, and the sortable columns.
constexpr std::array kHistoryWords = {"PAGTO", "RECEBIMENTO", "CONSORCIO", "Fornecedores", "MARIA", "NF 1"};
constexpr std::array kSortKeys = {"f.datamovimento", "f.historico", "f.valorentrada", "f.valorsaida", "caixa_nome",
                                  "cont", "f.codigofluxo", "f.dataocorrencia"};

// Makes up the requests of one connection from a seeded generator. The sequence depends on the
// order of the draws, so adding, removing or moving one changes what an existing seed replays. It
// keeps a reference to the plan, which must outlive it.
class Requests {
public:
    Requests(const TrafficPlan& plan, uint64_t seed) : plan_(plan), rng_(seed) {}

    Kind PickKind() {
        // Weights are matched to kinds by position, so plan_.weights has to follow the order of
        // kAllKinds.
        std::discrete_distribution<int> d(plan_.weights.begin(), plan_.weights.end());
        return kAllKinds[static_cast<size_t>(d(rng_))];
    }

    // The ledger page with a random selection of its filters.
    std::string LedgerPath() {
        httplib::Params q;
        // Each filter is drawn independently, so a request may carry none of them or all.
        if (Chance(60)) {
            auto [ini, fim] = Period();
            q.emplace("periodo_mov_ini", ini);
            q.emplace("periodo_mov_fim", fim);
        }
        if (Chance(40)) q.emplace("caixa[]", std::to_string(Box()));
        if (Chance(25)) q.emplace("historico", kHistoryWords[Below(kHistoryWords.size())]);
        if (Chance(20)) q.emplace("situacao", Chance(50) ? "baixados" : "abertos");
        if (Chance(50))
            q.emplace("sort_cols", std::string(kSortKeys[Below(kSortKeys.size())]) + (Chance(50) ? "_asc" : "_desc"));
        if (Chance(50)) q.emplace("pagina", std::to_string(1 + Below(20)));
        return httplib::append_query_params("/", q);
    }

    std::string DashboardPath() {
        const int y = Year();
        return httplib::append_query_params(
            "/dashboard", {{"data_ini", std::to_string(y) + "-01-01"}, {"data_fim", std::to_string(y) + "-12-31"}});
    }

    std::string ReportPath() {
        auto [ini, fim] = Period();
        return httplib::append_query_params("/relatorio_financeiro", {{"tipo_relatorio", "sintetico"},
                                                                      {"filtrar_mov", "1"},
                                                                      {"mov_ini", ini},
                                                                      {"mov_fim", fim}});
    }

    httplib::Params SaveForm(const std::string& mark) {
        const bool income = Chance(40);
        // Builds a decimal-comma amount such as "1234,56". Cents are drawn from 10 to 99, so they
        // have two digits without padding. The dates below use the same trick: months 1 to 9 after
        // a "0", and a day from 10 to 19.
        const std::string value = std::to_string(1 + Below(5000)) + "," + std::to_string(10 + Below(90));
        const int y = Year();
        return {{"codigofluxo", "0"},
                {"codigocontas", std::to_string(Box())},
                {"codigoplanodecontas", std::to_string(1 + Below(10))},
                {"datamovimento", std::to_string(y) + "-0" + std::to_string(1 + Below(9)) + "-1" + std::to_string(Below(10))},
                {"numerodocumento", "LD " + std::to_string(Below(100000))},
                {"historico", mark},
                {"valorentrada", income ? value : "0,00"},
                {"valorsaida", income ? "0,00" : value},
                {"redirect", "/"}};
    }

private:
    bool Chance(int percent) { return static_cast<int>(Below(100)) < percent; }
    // Both ends of the distribution are included, hence n - 1. n must be at least 1, because 0 - 1
    // would wrap to the largest size_t.
    size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
    // firstYear must not be after lastYear; 2020 and 2024 give Below(5), so both ends can be
    // drawn.
    int Year() { return plan_.firstYear + static_cast<int>(Below(static_cast<size_t>(plan_.lastYear - plan_.firstYear + 1))); }
    int Box() { return plan_.boxes[Below(plan_.boxes.size())]; }
    // A span of one to twelve months inside one year.
    std::pair<std::string, std::string> Period() {
        const int y = Year();
        const int from = 1 + static_cast<int>(Below(12));
        // From November, Below(2) gives 11 or 12, so the span never runs past December. It ends on
        // day 28, which exists in every month.
        const int to = from + static_cast<int>(Below(static_cast<size_t>(13 - from)));
        auto two = [](int m) { return (m < 10 ? "0" : "") + std::to_string(m); };
        return {std::to_string(y) + "-" + two(from) + "-01", std::to_string(y) + "-" + two(to) + "-28"};
    }

    const TrafficPlan& plan_;
    std::mt19937_64 rng_;
};

// The body is cut to 200 bytes so that an error page does not flood the report.
std::string Describe(const httplib::Result& r) {
    if (!r) return "sem resposta: " + httplib::to_string(r.error());
    return "HTTP " + std::to_string(r->status) + " " + r->body.substr(0, 200);
}

}  // namespace

const char* KindName(Kind k) {
    switch (k) {
        case Kind::Ledger: return "ledger";
        case Kind::Dashboard: return "dashboard";
        case Kind::Report: return "report";
        case Kind::Save: return "save";
    }
    return "?";
}

int64_t TrafficResult::Failures() const {
    int64_t n = 0;
    for (const auto& k : kinds) n += k.failures;
    return n;
}

Traffic::Traffic(TrafficPlan plan) : plan_(std::move(plan)) {
    // The start time is set before any thread runs. The threads hold `this`, so the object must
    // stay where it is until they are joined.
    startedNs_ = NowNs();
    for (int i = 0; i < plan_.connections; ++i) threads_.emplace_back([this, i] { RunConnection(i); });
}

// Destroying a thread that is still joinable would end the program, so a test that leaves early
// has its threads joined here.
Traffic::~Traffic() { Stop(); }

// A second call, such as the destructor's, skips the joining and returns the same result. The
// measured time includes the wait for the last requests, which are counted as well.
TrafficResult Traffic::Stop() {
    if (!stopped_) {
        stop_ = true;
        for (auto& t : threads_) t.join();
        result_.seconds = static_cast<double>(NowNs() - startedNs_) / 1e9;
        stopped_ = true;
    }
    return result_;
}

void Traffic::RunConnection(int index) {
    // Gives each connection its own stream: seed 2 and index 3 make 2000009. The wide factor keeps
    // the streams of neighbouring seeds apart.
    Requests requests(plan_, plan_.seed * 1000003 + static_cast<uint64_t>(index));
    httplib::Client client("127.0.0.1", plan_.port);
    client.set_keep_alive(true);
    // The client writes a POST's headers and body apart; with Nagle on, the
    // body would wait for the server's delayed ACK and every save would
    // measure 40 ms of client-side stall.
    client.set_tcp_nodelay(true);
    client.set_connection_timeout(10, 0);
    client.set_read_timeout(plan_.readTimeoutSeconds, 0);
    client.set_write_timeout(plan_.readTimeoutSeconds, 0);
    const httplib::Headers headers = {{"Cookie", plan_.cookie}};

    TrafficResult mine;
    // The flag is looked at between requests only, so a request already sent is still waited for
    // and recorded.
    for (int64_t n = 0; !stop_; ++n) {
        const Kind kind = requests.PickKind();
        // The connection index and the request number make the mark unique in the run, as in
        // "carga-42-3-17". n counts requests of every kind, so the save numbers have gaps.
        const std::string mark =
            kind == Kind::Save ? plan_.markPrefix + std::to_string(index) + "-" + std::to_string(n) : "";
        // A change answers with the way back to the page; reads answer 200.
        const int expected = kind == Kind::Save ? 303 : 200;
        const int64_t t0 = NowNs();
        // httplib does not follow redirects unless told to, so a save's 303 arrives here as it was
        // sent.
        httplib::Result r = [&] {
            switch (kind) {
                case Kind::Ledger: return client.Get(requests.LedgerPath().c_str(), headers);
                case Kind::Dashboard: return client.Get(requests.DashboardPath().c_str(), headers);
                case Kind::Report: return client.Get(requests.ReportPath().c_str(), headers);
                case Kind::Save: break;
            }
            return client.Post("/fluxo/salvar", headers, requests.SaveForm(mark));
        }();
        const double ms = static_cast<double>(NowNs() - t0) / 1e6;
        KindResult& k = mine.kinds[static_cast<size_t>(kind)];
        // A save is acknowledged by the redirect to the page it names, with
        // the saved notice; the session guard's redirect to the login page
        // would not be one.
        const bool good = r && r->status == expected && (kind != Kind::Save || r->get_header_value("Location").rfind("/?fluxo_msg=entry_saved&", 0) == 0);
        if (good) {
            k.latencyMs.push_back(ms);
        } else {
            ++k.failures;
            if (k.failureNotes.size() < kNotesPerKind) k.failureNotes.push_back(Describe(r));
        }
        // A save that got an unexpected answer, such as an error status, also goes to
        // unansweredMarks, since its row may have been written all the same.
        if (kind == Kind::Save) {
            // A refused connection means the server never saw the request.
            const bool refused = !r && r.error() == httplib::Error::Connection;
            (good ? mine.ackedMarks : refused ? mine.refusedMarks : mine.unansweredMarks).push_back(mark);
            if (good) ++acked_;
        }
    }

    // Results are merged once per thread, at its end, so the connections do not compete for the
    // lock while latencies are being measured.
    std::lock_guard lock(mu_);
    for (size_t i = 0; i < mine.kinds.size(); ++i) {
        auto& to = result_.kinds[i];
        auto& from = mine.kinds[i];
        to.latencyMs.insert(to.latencyMs.end(), from.latencyMs.begin(), from.latencyMs.end());
        to.failures += from.failures;
        // The limit holds for the total too: fifty connections with five notes each still leave
        // five per kind.
        for (auto& note : from.failureNotes)
            if (to.failureNotes.size() < kNotesPerKind) to.failureNotes.push_back(std::move(note));
    }
    auto append = [](std::vector<std::string>& to, const std::vector<std::string>& from) {
        to.insert(to.end(), from.begin(), from.end());
    };
    append(result_.ackedMarks, mine.ackedMarks);
    append(result_.unansweredMarks, mine.unansweredMarks);
    append(result_.refusedMarks, mine.refusedMarks);
}

}  // namespace orlix::testing
