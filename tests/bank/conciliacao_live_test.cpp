// The reconciliation routes on a running orlix: statements uploaded as the
// window sends them, the proposal, the confirmation and its undo, and the
// files refused without a trace.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/bank/statement_files.h"
#include "tests/server_core/live_orlix.h"

namespace orlix::testing {
namespace {

using nlohmann::json;

// Each test gets its own server with box 71 open to everyone, box 72 reserved for administrators,
// one chart line and five entries. Requests go in through HTTP as the administrator unless a test
// passes another cookie, and the results are checked both in the answer and directly in the
// database.
class ReconciliationRoutes : public ::testing::Test {
protected:
    // The fatal asserts matter here: when SetUp fails this way gtest skips the test body, so no
    // test runs against a server that did not start or with an empty session.
    void SetUp() override {
        ASSERT_TRUE(live_.ok()) << live_.Output();
        admin_ = live_.LoginAdmin();
        ASSERT_FALSE(admin_.empty());
        ASSERT_TRUE(
            live_.Exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES "
                       "(71, 'Banco', 0), (72, 'Cofre', 1)"));
        ASSERT_TRUE(
            live_.Exec("INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, Tipo) "
                       "VALUES (81, 'Tarifas', 'TAR', 'D')"));
        // The ledger before the statement: the opening balance, two entries
        // the bank booked, and two equal ones the statement cannot tell apart.
        ASSERT_TRUE(live_.Exec(
            "INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, numerodocumento, historico, "
            "codigoplanodecontas, valorentrada, valorsaida, confirmacao, usuario, dataatualizacao, excluido) VALUES "
            "(901, 71, '2026-01-01 00:00:00', '', 'Saldo inicial', 81, 1000, 0, 1, 'admin', '2026-01-01 00:00:00', "
            "'N'),"
            "(902, 71, '2026-01-05 00:00:00', '778', 'Supermercado', 81, 0, 150.25, 0, 'ana', '2026-01-02 10:00:00', "
            "'N'),"
            "(903, 71, '2026-01-09 00:00:00', '', 'Cliente Silva', 81, 300, 0, 0, 'ana', '2026-01-02 10:00:00', 'N'),"
            "(904, 71, '2026-01-20 00:00:00', '', 'Aluguel A', 81, 0, 50, 0, 'ana', '2026-01-02 10:00:00', 'N'),"
            "(905, 71, '2026-01-20 00:00:00', '', 'Aluguel B', 81, 0, 50, 0, 'ana', '2026-01-02 10:00:00', 'N')"));
    }

    // Sends the file and the box as one multipart form, after any extra fields such as the CSV
    // columns. An empty cookie means the administrator's session. The result converts to false
    // when no answer came at all, so callers assert it before reading the status.
    httplib::Result Upload(const std::string& bytes, const std::string& name, int64_t box = 71,
                           httplib::MultipartFormDataItems extra = {}, const std::string& cookie = "") {
        httplib::Client cli("127.0.0.1", live_.port());
        cli.set_read_timeout(60, 0);
        extra.push_back({"arquivo", bytes, name, "application/octet-stream"});
        extra.push_back({"codigocontas", std::to_string(box), "", ""});
        return cli.Post("/conciliacao/importar", {{"Cookie", cookie.empty() ? admin_ : cookie}}, extra);
    }
    // A wrong status is reported but does not stop the test, so the body is parsed either way and
    // has to be JSON even for a refusal.
    json Post(const std::string& path, const httplib::Params& form, int wantStatus = 200,
              const std::string& cookie = "") {
        Answer a = live_.Post(path, form, cookie.empty() ? admin_ : cookie);
        EXPECT_EQ(a.status, wantStatus) << a.body;
        return json::parse(a.body);
    }
    // What the reconciliation may change, for "nothing changed" checks.
    std::string State() {
        // Counting the stored uploads and batches next to the entries means that a file saved
        // without being confirmed also shows as a change. COALESCE keeps the text from becoming
        // NULL when the ledger is empty, and the condition on ? is true for the "1" bound to it,
        // so it filters nothing.
        return live_.QueryText(
            "SELECT COALESCE(group_concat(codigofluxo || ':' || confirmacao || ':' || excluido || ':' "
            "|| IFNULL(usuario, '') || ':' || IFNULL(dataatualizacao, '')), '') || '|' || "
            "(SELECT COUNT(*) FROM conciliacao_extrato) || '|' || "
            "(SELECT COUNT(*) FROM conciliacao_lote) FROM fluxo WHERE ? = '1'",
            "1");
    }
    int64_t BoxCents() {
        // Each amount is rounded to whole cents before adding, so 150.25 counts as exactly 15025
        // and no floating point error builds up in the sum. Pending and deleted entries stay out.
        return live_.QueryInt(
            "SELECT SUM(CAST(ROUND(valorentrada * 100) AS INTEGER) - CAST(ROUND(valorsaida * 100) "
            "AS INTEGER)) FROM fluxo WHERE codigocontas = 71 AND confirmacao = 1 AND excluido IN ('N', '0')");
    }

    LiveOrlix live_;
    std::string admin_;
};

const std::vector<OfxTxn> kStatement = {
    {"20260101", "1000.00", "T0", "Saldo inicial", ""},
    {"20260105", "-150.25", "T1", "Pão de Açúcar", "000778"},   // exact day, same document
    {"20260106", "300.00", "T2", "Depósito Silva", ""},         // three days from its entry
    {"20260120", "-50.00", "T3", "Aluguel", ""},                // two equal entries: a tie
    {"20260121", "-8.90", "T4", "Tarifa pacote serviços", ""},  // nothing in the ledger
};

TEST_F(ReconciliationRoutes, ProposeConfirmReimportAndUndo) {
    // Taken before the rule is added, which is fine because State does not look at the rules.
    const std::string before = State();
    ASSERT_TRUE(live_.Exec("INSERT INTO conciliacao_regra (texto, codigoplanodecontas) VALUES ('TARIFA', 81)"));
    auto res = Upload(Ofx1Latin1(kStatement, "1090.85"), "extrato.ofx");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    json body = json::parse(res->body);
    ASSERT_EQ(body["success"], true) << res->body;
    const json& lines = body["linhas"];
    ASSERT_EQ(lines.size(), 5u);
    // The file carried this name in Latin-1, so the equality with the UTF-8 literal shows that the
    // text was converted on reading.
    EXPECT_EQ(lines[1]["descricao"], "Pão de Açúcar");
    EXPECT_EQ(lines[1]["data"], "2026-01-05");
    EXPECT_EQ(lines[1]["valor"], -150.25);
    EXPECT_EQ(lines[1]["fitid"], "T1");
    EXPECT_EQ(lines[1]["documento"], "000778");
    EXPECT_EQ(lines[1]["ja_conciliada"], false);
    // Entry 901 was settled before the upload and is still proposed, as no pending entry competes
    // with it.
    EXPECT_EQ(lines[0]["sugestao"]["codigofluxo"], 901);
    EXPECT_EQ(lines[1]["sugestao"]["codigofluxo"], 902);
    // The line is dated the 6th and the entry the 9th, so this pairing uses the full three days of
    // tolerance.
    EXPECT_EQ(lines[2]["sugestao"]["codigofluxo"], 903);
    EXPECT_TRUE(lines[3]["sugestao"].is_null());
    EXPECT_EQ(lines[3]["empates"], json::array({904, 905}));
    EXPECT_TRUE(lines[4]["sugestao"].is_null());
    EXPECT_EQ(lines[4]["empates"], json::array());
    EXPECT_EQ(lines[4]["plano_sugerido"], 81);
    EXPECT_EQ(body["saldo_final"], 1090.85);
    // The answer names this reading of the file. Sending it back with the choices ties them to the
    // lines the user actually saw.
    const std::string reading = body["extrato"];

    // In baixar[] the pair is line and existing entry, in criar[] it is line and chart line.
    // "4:905" settles one of the two tied entries by the user's decision, and "5:81" creates the
    // missing fee.
    json done = Post("/conciliacao/confirmar", {{"codigocontas", "71"},
                                                {"extrato", reading},
                                                {"baixar[]", "1:901"},
                                                {"baixar[]", "2:902"},
                                                {"baixar[]", "3:903"},
                                                {"baixar[]", "4:905"},
                                                {"criar[]", "5:81"}});
    ASSERT_EQ(done["success"], true) << done.dump();
    // Entry 901 is counted here although it was already settled, which makes four: 901, 902, 903
    // and 905.
    EXPECT_EQ(done["baixados"], 4);
    EXPECT_EQ(done["criados"], 1);
    // Once the fee is in, the ledger holds everything the bank booked: its
    // settled entries add up to the bank's closing balance.
    EXPECT_EQ(BoxCents(), 109085);
    // The highest code belongs to the entry just created. The fee has no CHECKNUM, so its document
    // is empty and the two bars stand side by side; the final 1 says it was born settled.
    EXPECT_EQ(live_.QueryText("SELECT historico || '|' || numerodocumento || '|' || confirmacao FROM fluxo WHERE "
                              "codigofluxo = (SELECT MAX(codigofluxo) FROM fluxo) AND ? = '1'",
                              "1"),
              "Tarifa pacote serviços||1");

    // The same statement again: the reconciled lines are marked, not offered.
    res = Upload(Ofx2Xml(kStatement, "1090.85"), "extrato.ofx");
    ASSERT_TRUE(res);
    body = json::parse(res->body);
    ASSERT_EQ(body["success"], true) << res->body;
    for (const auto& line : body["linhas"]) {
        // The second upload is OFX 2 in UTF-8 while the first was OFX 1 in Latin-1, with the same
        // FITIDs, so recognising a line does not depend on the file's format or encoding.
        EXPECT_EQ(line["ja_conciliada"], true) << line.dump();
        EXPECT_TRUE(line["sugestao"].is_null());
    }
    json twice = Post("/conciliacao/confirmar", {{"codigocontas", "71"}, {"baixar[]", "2:902"}}, 409);
    // Choices made on the first reading never apply to the file read since.
    Post("/conciliacao/confirmar", {{"codigocontas", "71"}, {"extrato", reading}, {"baixar[]", "4:904"}}, 409);
    EXPECT_EQ(twice["success"], false);
    EXPECT_FALSE(twice["error"].get<std::string>().empty());

    // The batch number from the confirmation is all the undo needs to find what it has to put
    // back.
    json undone = Post("/conciliacao/desfazer", {{"lote", std::to_string(done["lote"].get<int64_t>())}});
    ASSERT_EQ(undone["success"], true) << undone.dump();
    // Undoing marks the created entry as deleted and keeps its row. That is why the row is removed
    // by hand before the comparison with the first state.
    EXPECT_EQ(live_.QueryInt("SELECT COUNT(*) FROM fluxo WHERE excluido = '1'"), 1);
    ASSERT_TRUE(live_.Exec("DELETE FROM fluxo WHERE excluido = '1'"));
    // State counts uploads and batches, so these tables are emptied to bring both counts back to
    // zero. What remains to compare are the five entries, with their users and timestamps.
    ASSERT_TRUE(live_.Exec("DELETE FROM conciliacao_extrato"));
    ASSERT_TRUE(live_.Exec("DELETE FROM conciliacao_linha"));
    ASSERT_TRUE(live_.Exec("DELETE FROM conciliacao_lote"));
    EXPECT_EQ(State(), before);
}

TEST_F(ReconciliationRoutes, BadFilesAreRefusedAndChangeNothing) {
    const std::string good = Ofx1Latin1(kStatement, "0.00");
    // The two bytes are the little-endian byte order mark. Following each Latin-1 byte with a zero
    // gives UTF-16, because the Latin-1 codes are the first 256 of Unicode: 'O' becomes 4F 00.
    std::string utf16 = "\xFF\xFE";
    for (char c : good) (utf16 += c) += '\0';
    // Each case pairs a file with its expected status and a fragment of the message, so two
    // refusals that share status 400 are still told apart. The UTF-16 bytes come under both
    // extensions, as the encoding has to be refused whichever reader the name would choose.
    struct Case {
        const char* name;
        std::string bytes;
        const char* file;
        int status;
        const char* words;  // part of the English message
    } cases[] = {
        {"not OFX", "just some notes\nnothing more\n", "extrato.ofx", 400, "not an OFX statement"},
        {"cut short", good.substr(0, good.size() / 2), "extrato.ofx", 400, "incomplete"},
        {"UTF-16", utf16, "extrato.ofx", 400, "not text in UTF-8 or Latin-1"},
        {"UTF-16 named CSV", utf16, "extrato.csv", 400, "not text in UTF-8 or Latin-1"},
        {"50 MiB", std::string(50u << 20, 'x'), "extrato.ofx", 413, "over the 10 MiB limit"},
    };
    // The messages in English: the language chosen on the page holds for the session.
    Answer page = live_.Get("/conciliacao?set_lang=en", admin_);
    ASSERT_EQ(page.status, 200);
    // Upload sends this string as the whole Cookie header, so the name is joined to the value
    // again.
    const std::string cookie = "orlix_session=" + page.Cookie("orlix_session");
    const std::string before = State();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Upload(c.bytes, c.file, 71, {}, cookie);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        json body = json::parse(res->body);
        EXPECT_EQ(body["success"], false);
        EXPECT_NE(body["error"].get<std::string>().find(c.words), std::string::npos) << body.dump();
        // The state was taken once before the loop, so something left by one case would keep
        // failing the later ones as well.
        EXPECT_EQ(State(), before);
    }
}

TEST_F(ReconciliationRoutes, CsvAsksForItsColumnsOncePerBox) {
    // The header row, the semicolons, the day-first dates and the decimal commas are all things
    // the reader has to be told or find out, unlike in OFX.
    const std::string csv = ToLatin1(
        "Data;Histórico;Documento;Valor\n"
        "05/01/2026;Pão de Açúcar;778;-150,25\n"
        "09/01/2026;Depósito Silva;;300,00\n");
    auto res = Upload(csv, "extrato.csv");
    ASSERT_TRUE(res);
    json ask = json::parse(res->body);
    // The refusal is a question: the answer carries the separator found and a sample of the rows,
    // from which the user can point out the columns.
    EXPECT_EQ(ask["success"], false);
    EXPECT_EQ(ask["precisa_colunas"], true);
    EXPECT_EQ(ask["separador"], ";");
    EXPECT_EQ(ask["amostra"][0][1], "Histórico");

    // Columns count from 0, so "3" is Valor. With csv_cabecalho set the first row is taken as
    // titles, and linhas[0] is the row of 5 January.
    res = Upload(csv, "extrato.csv", 71,
                 {{"csv_separador", ";", "", ""},
                  {"csv_decimal", ",", "", ""},
                  {"csv_cabecalho", "1", "", ""},
                  {"csv_data", "0", "", ""},
                  {"csv_descricao", "1", "", ""},
                  {"csv_documento", "2", "", ""},
                  {"csv_valor", "3", "", ""}});
    ASSERT_TRUE(res);
    json read = json::parse(res->body);
    ASSERT_EQ(read["success"], true) << res->body;
    // "-150,25" with a decimal comma is read as -150.25 and finds entry 902 on its own day.
    EXPECT_EQ(read["linhas"][0]["sugestao"]["codigofluxo"], 902);
    EXPECT_EQ(read["linhas"][1]["sugestao"]["codigofluxo"], 903);
    // A CSV has no bank identifier, so the field stays empty and lines have to be recognised
    // without it.
    EXPECT_EQ(read["linhas"][1]["fitid"], "");

    // The next file of this box is read with the remembered columns.
    res = Upload(csv, "outro.csv");
    // This upload sends no column fields and has another file name, so success shows that the
    // layout was kept for the box.
    ASSERT_TRUE(res);
    EXPECT_EQ(json::parse(res->body)["success"], true) << res->body;
}

TEST_F(ReconciliationRoutes, OrdinaryUsersCannotUseAReservedBox) {
    // This user is not an administrator, so box 72, created with administrador 1, is closed to
    // her.
    live_.CreateUser("ana", "senha-da-ana", "usuario");
    const std::string ana = live_.Login("ana", "senha-da-ana");
    ASSERT_FALSE(ana.empty());
    auto res = Upload(Ofx2Xml(kStatement, "0.00"), "extrato.ofx", 72, {}, ana);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    EXPECT_EQ(json::parse(res->body)["success"], false);
    // The confirmation checks the box by itself and does not rely on the upload having been
    // refused: it answers 403 although no statement was ever stored for box 72.
    Post("/conciliacao/confirmar", {{"codigocontas", "72"}, {"criar[]", "1:81"}}, 403, ana);
    // The refused file must not leave a stored reading behind either.
    EXPECT_EQ(live_.QueryInt("SELECT COUNT(*) FROM conciliacao_extrato"), 0);
    // Her own box works as for anyone.
    res = Upload(Ofx2Xml(kStatement, "0.00"), "extrato.ofx", 71, {}, ana);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
}

}  // namespace
}  // namespace orlix::testing
