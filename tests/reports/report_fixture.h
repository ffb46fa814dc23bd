#pragma once
// A server over a fresh database holding only the boxes, chart lines and
// entries a test adds, and the report handler called without a network: a
// request is filled in as the router would, then answered and its streamed
// body read to the end. Desktop starts are recorded, never made.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "internal/db/init.h"
#include "internal/i18n/i18n.h"
#include "internal/server/reports/report_handlers.h"
#include "internal/server/http/server.h"
#include "internal/desktop/process_starter.h"
#include "tests/support/fake_request.h"
#include "tests/support/temp_dir.h"

namespace orlix::reporttest {

inline models::SessionUser Admin(std::string lang = "pt") { return {1, "Administrador", "admin", "admin", lang}; }
inline models::SessionUser Ordinary(std::string lang = "pt") { return {2, "Ana", "ana", "usuario", lang}; }

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Answer {
    int status = 0;
    std::string body;
    std::string contentType;
    std::string disposition;
    std::string cacheControl;
};

struct Entry {
    int conta = 0;  // 0: no box
    int plano = 0;  // 0: no chart line
    std::string mov = "2026-01-10 00:00:00";
    std::string oco = "2026-01-10 00:00:00";
    std::string doc{};
    std::string hist{};
    double entrada = 0;
    double saida = 0;
    int confirmado = 0;
    std::string excluido = "N";
};

// Reads a response to the end, whether it was set whole or streamed.
inline std::string Drain(server::Response& res) {
    if (!res.content_provider_) return res.body;
    std::string out;
    bool done = false;
    httplib::DataSink sink;
    sink.write = [&](const char* d, size_t n) {
        out.append(d, n);
        return true;
    };
    sink.is_writable = [] { return true; };
    sink.done = [&] { done = true; };
    while (!done) {
        size_t offset = out.size();
        if (res.content_length_ > 0 && offset >= res.content_length_) break;
        size_t want = res.content_length_ > 0 ? res.content_length_ - offset : 0;
        if (!res.content_provider_(offset, want, sink)) break;
        if (out.size() == offset && res.content_length_ == 0 && !done) break;  // no progress
    }
    if (res.content_provider_resource_releaser_) res.content_provider_resource_releaser_(true);
    return out;
}

// Interrupts the statements of the connection the next report will use (the
// pool hands back the most recently returned one) once they have run a given
// number of virtual-machine steps, counted from now; a negative limit only
// counts. The count is the same for the same query over the same rows, so a
// limit found once fails the same report at the same row every time.
class StepLimit {
public:
    explicit StepLimit(db::Database& db) {
        auto conn = db.Acquire();
        EXPECT_TRUE(conn);
        raw_ = (*conn)->Raw();
    }
    ~StepLimit() { sqlite3_progress_handler(raw_, 0, nullptr, nullptr); }
    void Arm(int64_t limit) {
        limit_ = limit;
        steps_ = 0;
        sqlite3_progress_handler(raw_, 1, &StepLimit::Step, this);
    }
    int64_t steps() const { return steps_; }

private:
    static int Step(void* self) {
        auto* me = static_cast<StepLimit*>(self);
        return ++me->steps_ > me->limit_ && me->limit_ >= 0 ? 1 : 0;
    }
    sqlite3* raw_ = nullptr;
    int64_t limit_ = -1, steps_ = 0;
};

class ReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        i18n::LoadDictionaries();
        dataDir_ = dir_.path().string();
        std::string dbPath = dir_.File("orlix.db");
        auto db = db::InitDB(dbPath);
        ASSERT_TRUE(db) << db.error().message;
        db_ = *db;
        srv_ = server::NewServer(db_, dataDir_, dbPath);
        for (const char* table : {"fluxo", "contas", "planodecontas"})
            ASSERT_TRUE(db_->Exec(std::string("DELETE FROM ") + table));
        previousStarter_ = desktop::SetProcessStarter([this](const std::string& program,
                                                           const std::vector<std::string>& args) {
            std::vector<std::string> call{program};
            call.insert(call.end(), args.begin(), args.end());
            started_.push_back(call);
            return true;
        });
    }
    void TearDown() override { desktop::SetProcessStarter(previousStarter_); }

    void Conta(int code, const std::string& name, bool admin = false) {
        ASSERT_TRUE(db_->Exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (?, ?, ?)",
                              {int64_t{code}, name, int64_t{admin ? 1 : 0}}));
    }
    void Plano(int code, const std::string& desc, const std::string& mnemonico = "", const std::string& tipo = "D") {
        ASSERT_TRUE(db_->Exec("INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, Tipo) "
                              "VALUES (?, ?, ?, ?)",
                              {int64_t{code}, desc, mnemonico, tipo}));
    }
    void Add(const Entry& e) {
        auto orNull = [](int code) -> db::Arg { return code ? db::Arg(int64_t{code}) : db::Arg(nullptr); };
        ASSERT_TRUE(db_->Exec("INSERT INTO fluxo (codigocontas, codigoplanodecontas, datamovimento, dataocorrencia, "
                              "numerodocumento, historico, valorentrada, valorsaida, confirmacao, excluido) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              {orNull(e.conta), orNull(e.plano), e.mov, e.oco, e.doc, e.hist, e.entrada, e.saida,
                               int64_t{e.confirmado}, e.excluido}));
    }

    Answer Call(const std::string& method, const Fields& query, const Fields& form = {},
                const models::SessionUser& user = Admin(), const Fields& cookies = {}) {
        std::string cookie;
        for (const auto& [k, v] : cookies) cookie += (cookie.empty() ? "" : "; ") + k + "=" + v;
        testing::FakeRequest req(method, "/relatorio_financeiro");
        req.Queries(query).Forms(form).Cookies(cookie).As(user);
        server::Response res;
        server::handleRelatorioFinanceiro(*srv_, *req, res);
        Answer a;
        a.status = res.status;
        a.contentType = res.get_header_value("Content-Type");
        a.disposition = res.get_header_value("Content-Disposition");
        a.cacheControl = res.get_header_value("Cache-Control");
        a.body = Drain(res);
        return a;
    }
    Answer Get(const Fields& query, const models::SessionUser& user = Admin()) { return Call("GET", query, {}, user); }

    // The step limit at which the HTML report asked by `query` fails after
    // its first rows were read: past the first limit at which the report
    // opens (it reads its first row there), half-way to the end.
    int64_t MidwayLimit(const Fields& query) {
        StepLimit limit(*db_);
        limit.Arm(-1);
        EXPECT_EQ(Get(query).status, 200);
        const int64_t total = limit.steps();
        int64_t lo = 0, hi = total;
        while (lo < hi) {
            const int64_t mid = (lo + hi) / 2;
            limit.Arm(mid);
            if (Get(query).status == 200) hi = mid;
            else lo = mid + 1;
        }
        return lo + (total - lo) / 2;
    }

    std::vector<std::string> SaidaFiles() { return dir_.Names("saida"); }

    testing::TempDir dir_;
    std::string dataDir_;
    std::shared_ptr<db::Database> db_;
    std::unique_ptr<server::Server> srv_;
    std::vector<std::vector<std::string>> started_;
    desktop::ProcessStarter previousStarter_;
};

}  // namespace orlix::reporttest
