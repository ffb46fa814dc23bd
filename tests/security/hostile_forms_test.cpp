// Every form field and query parameter of the application receives each
// hostile value; every page that shows the values is then read back.
#include <gtest/gtest.h>

#include <ctime>

#include "tests/security/hostile_values.h"
#include "tests/security/live_session.h"

namespace orlix::testing {
namespace {

using Params = std::multimap<std::string, std::string>;

// Local calendar date as YYYY-MM-DD, used for the date fields of a valid entry. Ten characters and
// the closing NUL fit into the 16 bytes; a longer format would need a larger buffer.
std::string Today() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// Decides which values the test may look up in the database by their exact text. It walks from
// lead byte to lead byte and judges the byte structure alone; an empty string passes.
bool ValidUtf8WithoutNul(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == 0) return false;
        // The top bits of the lead byte give the sequence length, and 0 marks a byte that cannot
        // lead. For "ab\xe2\x82" at i = 2, 0xE2 >> 4 is 14, so n is 3, and 2 + 3 exceeds the size
        // of 4: rejected. 0xFF matches no pattern and gives 0. The bounds check also keeps s[i +
        // k] inside the string below.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

// A valid form with one field replaced (or every listed field, when field
// is "*").
httplib::Params With(httplib::Params form, const std::vector<std::string>& fields, const std::string& field,
                     const std::string& value) {
    // `form` is a copy, so the caller's valid form can be reused for the next field. A listed
    // field is set even when the form lacked it: "observacao" is not in the valid entry and gets
    // added. A name that is missing from `fields` leaves the form as it was.
    for (const auto& f : fields)
        if (field == "*" || f == field) {
            // Params is a multimap, so emplace without the erase would send the valid value next
            // to the hostile one.
            form.erase(f);
            form.emplace(f, value);
        }
    return form;
}

// The pages that show what the forms stored, newest entries first.
const std::vector<std::string>& ShowingPages() {
    // These pages are requested for the baseline and again after each value, so an addition costs
    // one request per value. A page that needs just one reading at the end belongs in kMorePages.
    static const std::vector<std::string> pages = {
        "/?sort_cols=f.codigofluxo_DESC",
        "/?modal_contas=1",
        "/?modal_planos=1",
        "/?modal_usuarios=1",
        "/dashboard",
        "/relatorios",
        "/backup",
        "/api/export/csv",
        "/backups/",
        "/saida/",
        "/relatorio_financeiro?tipo_relatorio=sintetico",
        "/relatorio_financeiro?tipo_relatorio=analitico",
        "/relatorio_financeiro?tipo_relatorio=listagem",
        "/relatorio_financeiro?tipo_relatorio=fluxo_futuro",
        "/relatorio_financeiro?tipo_relatorio=dre",
        "/relatorio_financeiro?tipo_relatorio=curva_abc",
        "/relatorio_financeiro?tipo_relatorio=previsao",
    };
    return pages;
}

// Further views of the same data, read once after every value went in.
const std::vector<std::string> kMorePages = {
    "/relatorios?modal=1", "/backup?tab=restore", "/backup?tab=repair", "/restaurar", "/reparar_base",
    "/?modal_import=1",    "/?modal_backup=backup", "/dashboard?modal=1", "/usuarios", "/contas", "/limpar_base",
    "/?sort_cols=f.codigofluxo_DESC&mostrar_excluidos=1&destacar_linhas=1&saldo_anterior=1",
};

// SendQueries walks the whole list for the plain reports and picks one entry by the value's number
// for the workbook export.
const std::vector<std::string> kReportKinds = {"sintetico", "analitico", "listagem", "fluxo_futuro",
                                               "dre",       "curva_abc", "previsao"};

// One logged-in session and one programme shared by the Send methods. Each of them pushes a single
// value through one area of the application and checks the answers on the way; the test body then
// reads the stored data back. Requests go through Post and Get below so that no answer is left
// unchecked, apart from the setup posts and the uploads, which are handled on their own.
class HostileFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.ok());
        // The baseline has to be taken before the first post. Database wording that a page shows
        // by itself is then tolerated later, while wording that appears after a value went in is a
        // failure.
        for (const auto& page : ShowingPages()) s.RecordBaseline(page);
        for (const auto& page : kMorePages) s.RecordBaseline(page);
        // A programme whose items and runs take the hostile values.
        s.Post("/relatorios", {{"salvar_programacao", "1"}, {"numero_programacao", "0"},
                               {"nome_programacao", "Programa base"}, {"nome_arquivo_xls", ""}});
        // The highest number is taken as the programme posted just above. If the post stored
        // nothing, the assertion below ends SetUp, and GoogleTest then skips the test body.
        programa = s.live().QueryInt("SELECT MAX(numero) FROM programacao");
        ASSERT_GT(programa, 0);
        // Item 1 holds ordinary data; SendProgrammes uses number 2 for the item whose fields it
        // replaces.
        s.Post("/relatorios?programacao_numero=" + std::to_string(programa),
               {{"programacao_numero", std::to_string(programa)}, {"salvar_programacao_item", "1"}, {"item", "1"},
                {"descricao_item", "Item base"}, {"campo_tabela", "valorentrada"}, {"posicao_resultado_planilha", "B2"}});
    }

    void Post(const std::string& path, const httplib::Params& form, const std::string& what) {
        s.Check(s.Post(path, form), what + " " + path);
    }
    // The label is cut to 200 characters because a target can carry the 100 KB value in
    // percent-encoded form, which would swamp a failure message.
    void Get(const std::string& target) { s.Check(s.Get(target), target.substr(0, 200)); }

    // Sends 16 posts per value: twelve with one hostile field each, one with every field hostile,
    // and three entry actions. With the other fields valid, a form refused for one bad field does
    // not hide how the next field is treated. The post with a hostile "historico" is the one the
    // test relies on when it counts rows in fluxo.
    void SendEntries(const std::string& v) {
        const std::vector<std::string> fields = {"historico",     "numerodocumento", "observacao", "datamovimento",
                                                 "dataocorrencia", "valorentrada",   "valorsaida", "codigocontas",
                                                 "codigoplanodecontas", "confirmacao", "codigofluxo", "redirect"};
        const httplib::Params valid = {{"codigocontas", "1"},  {"codigoplanodecontas", "1"}, {"valorentrada", "10,00"},
                                       {"valorsaida", "0"},    {"datamovimento", Today()},   {"dataocorrencia", Today()},
                                       {"historico", "ok"},    {"numerodocumento", "1"},     {"codigofluxo", "0"},
                                       {"redirect", "/"}};
        for (const auto& f : fields) Post("/fluxo/salvar", With(valid, fields, f, v), "entry field " + f);
        Post("/fluxo/salvar", With(valid, fields, "*", v), "entry, every field");
        for (const char* path : {"/fluxo/confirmar", "/fluxo/excluir", "/fluxo/restaurar"})
            Post(path, {{"id", v}, {"acao", v}, {"codigofluxo", v}, {"redirect", v}}, "entry action");
    }

    void SendBoxesAndChart(const std::string& v) {
        // The description travels alone with valid neighbours here, since the test later expects a
        // row in contas whose descricao equals the value exactly. The next post prefixes "Caixa "
        // and would not satisfy that lookup.
        Post("/contas/salvar", {{"codigocontas", "0"}, {"descricao", v}, {"administrador", "0"}}, "box description");
        Post("/contas/salvar", {{"codigocontas", v}, {"descricao", "Caixa " + v}, {"administrador", v}}, "box fields");
        Post("/contas/excluir", {{"codigocontas", v}, {"id", v}}, "box delete");
        const std::vector<std::string> fields = {"codigo", "descricao", "mnemonico", "tipo", "corfundo",
                                                 "administrador", "mostrar"};
        const httplib::Params valid = {{"codigo", "0"}, {"descricao", "Plano"}, {"mnemonico", "PL"}, {"tipo", "D"},
                                       {"corfundo", "#ffeeaa"}, {"administrador", "0"}, {"mostrar", "1"}};
        // The turn of "descricao" in this loop provides the planodecontas row that the test looks
        // up afterwards.
        for (const auto& f : fields) Post("/planos/salvar", With(valid, fields, f, v), "chart field " + f);
        Post("/planos/excluir", {{"codigo", v}, {"id", v}}, "chart delete");
    }

    void SendUsers(const std::string& v, size_t n) {
        // id and ativo ride along with perfil: every save costs a password hash.
        const std::vector<std::string> fields = {"nome", "usuario", "senha", "perfil"};
        // The value's number and the field name make each login distinct, so saves do not collide
        // on the user name: value 3 with field "senha" posts "hostil3senha".
        const std::string login = "hostil" + std::to_string(n);
        const httplib::Params valid = {{"id", "0"},          {"nome", "Conta"}, {"usuario", login},
                                       {"senha", "senha-ok"}, {"perfil", "user"}, {"ativo", "1"}};
        for (const auto& f : fields) {
            httplib::Params form = With(valid, fields, f, v);
            // Skipped for "usuario" itself, where it would overwrite the hostile value that With
            // just put in. The find cannot miss, because the valid form contains the key.
            if (f != "usuario") form.find("usuario")->second = login + f;
            if (f == "perfil") {
                form.find("id")->second = v;
                form.find("ativo")->second = v;
            }
            Post("/usuarios/salvar", form, "user field " + f);
        }
        Post("/usuarios/excluir", {{"id", v}}, "user delete");
        // These posts run under the administrator's session, with the value also given as the
        // current password. The test's last assertion logs in again to show that the password did
        // not change.
        Post("/alterar_senha", {{"senha_atual", v}, {"nova_senha", v}, {"confirmacao_senha", v}}, "own password");
    }

    // Creates programmes with one hostile field each, then rewrites item 2 of the shared programme
    // once per field, and finally asks for the pages and the workbook built from that programme.
    // The requests that read come after those that write, so they work on data that has just taken
    // the value.
    void SendProgrammes(const std::string& v) {
        const std::string k = std::to_string(programa);
        const std::vector<std::string> progFields = {"numero_programacao", "nome_programacao", "descricao_programacao",
                                                     "nome_arquivo_xls"};
        const httplib::Params prog = {{"salvar_programacao", "1"}, {"numero_programacao", "0"},
                                      {"nome_programacao", "Programa"}, {"descricao_programacao", "d"},
                                      {"nome_arquivo_xls", ""}};
        for (const auto& f : progFields) Post("/relatorios", With(prog, progFields, f, v), "programme field " + f);
        const std::vector<std::string> itemFields = {
            "item", "descricao_item", "campo_tabela", "cond_dt_mov_ini", "cond_dt_mov_fim", "cond_dt_ocor_ini",
            "cond_dt_ocor_fim", "plano_de_contas[]", "contas[]", "posicao_data_inicial_planilha",
            "posicao_data_final_planilha", "posicao_resultado_planilha", "pasta_planilha", "confirmacao",
            "numerodocumento", "historico"};
        // The programme number and the save flag are not in itemFields, so With leaves them valid
        // and each post reaches the same programme.
        httplib::Params item = {{"programacao_numero", k}, {"salvar_programacao_item", "1"}, {"item", "2"},
                                {"descricao_item", "Item"}, {"campo_tabela", "valorsaida"},
                                {"posicao_resultado_planilha", "C3"}};
        for (const auto& f : itemFields) {
            if (f == "item") continue;  // every other field goes into item 2
            Post("/relatorios?programacao_numero=" + k, With(item, itemFields, f, v), "item field " + f);
        }
        // The item number goes last and on its own: replacing it addresses some other item than
        // number 2, which the loop above keeps rewriting.
        Post("/relatorios?programacao_numero=" + k, With(item, itemFields, "item", v), "item number");
        Get("/relatorios?programacao_numero=" + k + "&edit_item=2");
        Get("/relatorios" + Query({{"programacao_numero", k}, {"gerar_relatorio", "1"}, {"data_inicial", v},
                                   {"data_final", v}}));
        // Here the programme number is hostile as well, so the delete parameters do not name the
        // shared programme, which the next request and the later values still need.
        Get("/relatorios" + Query({{"programacao_numero", v}, {"edit_item", v}, {"delete_item", v},
                                   {"excluir_programacao", v}, {"modal", v}}));
        Get("/relatorios" + Query({{"programacao_numero", k}, {"gerar_relatorio", "1"}, {"baixar_excel", "1"}}));
    }

    // The backup folder is set to the value, shown, and set back before the remaining requests.
    // The row counts in the test body run after this method, so what SendEntries and
    // SendBoxesAndChart stored has to survive the restore and cleanup requests made here.
    void SendMaintenance(const std::string& v) {
        Post("/backup", {{"salvar_pasta", "1"}, {"pasta_destino", v}}, "backup folder");
        Get("/backup");
        Get("/backup?modal=1&tab=" + Encode(v));
        // Has to stay ahead of the delete, restore and download requests; otherwise they, and the
        // values that follow, would run with the hostile folder still configured.
        Post("/backup", {{"salvar_pasta", "1"}, {"pasta_destino", ""}}, "backup folder back to the default");
        Post("/backup", {{"excluir_backup", "1"}, {"arquivo_backup", v}}, "backup delete");
        Post("/restaurar", {{"executar_restauracao", "1"}, {"arquivo_backup", v}}, "restore");
        Get("/backup" + Query({{"download", v}}));
        Get("/backup" + Query({{"ajax_action", "listar_diretorios"}, {"dir", v}}));
        for (const char* action : {"acao_limpeza", "acao_demo"})
            Post("/limpar_base",
                 {{action, "1"}, {"confirmacao_texto", v}, {"confirmacao_demo", v}, {"idioma_limpeza", v},
                  {"idioma_demo", v}},
                 "cleanup confirmation");
    }

    void SendImports(const std::string& v) {
        // The content stays the same harmless row; the file name and table_name carry the value.
        const std::string csv = "codigofluxo;historico\n1;importado\n";
        // Three names, each uploaded with and without ajax, make six uploads per value. The last
        // name adds a climb out of the upload folder.
        for (const std::string& name : {v + ".csv", v, "../../" + v + ".csv"}) {
            httplib::MultipartFormDataItems items = {{"file", csv, name, "text/csv"}, {"table_name", v, "", ""}};
            s.Check(s.Upload("/importar_fluxo?ajax=1", items), "import (ajax) of a file named " + name.substr(0, 60));
            Answer a = s.Upload("/importar_fluxo", items);
            s.Check(a, "import of a file named " + name.substr(0, 60));
            // The HTTP client does not follow redirects by default, so the target is fetched by
            // hand. That way the page reached after the import is checked too, not just the empty
            // redirect.
            if (a.status == 303 && !a.location.empty()) Get(a.location);
        }
        Get("/" + Query({{"modal_import", "1"}, {"import_error", v}, {"import_success", v}, {"modal_backup", v}}));
    }

    // Each value goes into every query parameter of the ledger on its own
    // and into all of them at once, and into every report parameter at once
    // for each kind; the workbook export takes the kinds in turn.
    void SendQueries(const std::string& v, size_t n) {
        const std::vector<std::string> ledger = {
            "documento", "historico", "situacao", "periodo_mov_ini", "periodo_mov_fim", "periodo_cad_ini",
            "periodo_cad_fim", "periodo_oco_ini", "periodo_oco_fim", "periodo_atu_ini", "periodo_atu_fim",
            "caixa[]", "plano_contas[]", "sort_cols", "pagina", "set_lang", "senha_msg", "planos_msg", "contas_msg"};
        for (const auto& p : ledger) Get("/" + Query({{p, v}}));
        // Params is a multimap and Query percent-encodes names and values, so "caixa[]" arrives as
        // caixa%5B%5D and an "&" in a value cannot start a new parameter.
        Params all;
        for (const auto& p : ledger) all.emplace(p, v);
        all.emplace("documento_not_like", "1");
        Get("/" + Query(all));
        Get("/api/export/csv" + Query(all));
        Get("/dashboard" + Query({{"data_ini", v}, {"data_fim", v}, {"caixas[]", v}, {"planos[]", v}}));

        const std::vector<std::string> report = {"mov_ini",   "mov_fim",   "oco_ini",  "oco_fim",
                                                 "documento", "historico", "caixas[]", "planos[]",
                                                 "situacao",  "lang",      "dias"};
        // One export per value keeps the run short. Value 9 gives 9 % 7 = 2, "listagem"; with 18
        // values each of the seven kinds is exported at least twice.
        const std::string& turn = kReportKinds[n % kReportKinds.size()];
        Get("/relatorio_financeiro" + Query({{"tipo_relatorio", turn}, {"historico", v}, {"exportar_excel", "1"},
                                             {"abrir_excel", "1"}}));
        for (const auto& kind : kReportKinds) {
            Params every = {{"tipo_relatorio", kind}, {"filtrar_mov", "1"}, {"filtrar_oco", "1"}};
            for (const auto& p : report) every.emplace(p, v);
            Get("/relatorio_financeiro" + Query(every));
        }
        // Covers a report kind that is not in the list, which the loops above cannot reach.
        Get("/relatorio_financeiro" + Query({{"tipo_relatorio", v}}));
        // Reports read the form body as well, which has no length limit.
        for (const auto& kind : kReportKinds)
            Post("/relatorio_financeiro", {{"tipo_relatorio", kind}, {"historico", v}, {"documento", v}},
                 "report form " + kind);
    }

    // Built anew for each test of the fixture; SetUp asserts ok() before anything is sent.
    HostileSession s;
    // Number of the shared programme; 0 until SetUp has read it from the database.
    int64_t programa = 0;
};

// Runs the values one after another against the same database, so rows from earlier values are
// still there when later ones are shown. After each value the pages, the stored text and the
// presence of the value on the pages are checked; the state of the database and the
// administrator's login are checked once at the end.
TEST_F(HostileFormsTest, EveryFieldTakesEveryValueAndEveryPageShowsItEscaped) {
    const auto& values = HostileValues();
    for (size_t n = 0; n < values.size(); ++n) {
        const HostileValue& hv = values[n];
        SCOPED_TRACE("value " + hv.name);
        SendEntries(hv.text);
        SendBoxesAndChart(hv.text);
        SendUsers(hv.text, n);
        SendProgrammes(hv.text);
        SendMaintenance(hv.text);
        SendImports(hv.text);
        SendQueries(hv.text, n);

        // The pages show what was stored: in HTML escaped for its context.
        std::string shown;
        for (const auto& page : ShowingPages()) {
            Answer a = s.Get(page);
            s.Check(a, "showing " + page);
            shown += a.body;
        }
        // Text is stored as sent, through bound parameters.
        if (ValidUtf8WithoutNul(hv.text)) {
            // The value is bound to the placeholder and compared whole, so a stored text that was
            // trimmed, cut or escaped on the way in does not count. At least one row is asked for
            // because several posts may store the same text.
            EXPECT_GE(s.live().QueryInt("SELECT COUNT(*) FROM fluxo WHERE historico = ?", hv.text), 1);
            EXPECT_GE(s.live().QueryInt("SELECT COUNT(*) FROM contas WHERE descricao = ?", hv.text), 1);
            EXPECT_GE(s.live().QueryInt("SELECT COUNT(*) FROM planodecontas WHERE descricao = ?", hv.text), 1);
        }
        // The checks above looked at the values themselves, not at pages
        // that left them out: each alert(N) value is on the pages.
        if (size_t at = hv.text.find("alert("); at != std::string::npos) {
            // "alert(" and the digit with its bracket make 8 characters, as in "alert(5)". HTML
            // escaping leaves these characters alone, so the piece is found in escaped output as
            // well.
            EXPECT_NE(shown.find(hv.text.substr(at, 8)), std::string::npos) << "the pages never showed the value";
        }
        // The expectations in the helpers do not stop the test, and a fatal one in Check leaves
        // just Check. This line ends the run, so that later values are not judged against a
        // database already in doubt.
        ASSERT_FALSE(HasFailure()) << "stopping at the first value that failed";
    }
    for (const auto& page : kMorePages) s.Check(s.Get(page), "showing " + page);
    // Would drop to 0 if the DROP TABLE text had run as SQL.
    EXPECT_EQ(s.live().QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'fluxo'"), 1);
    // SQLite answers an integrity check with the single row "ok" when it finds no damage, and with
    // descriptions of the problems otherwise.
    EXPECT_EQ(s.live().QueryInt("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
    EXPECT_GE(s.live().QueryInt("SELECT COUNT(*) FROM usuarios WHERE usuario = 'admin'"), 1);
    EXPECT_NE(s.live().LoginAdmin(), "") << "the administrator's password survived the password forms";
}

}  // namespace
}  // namespace orlix::testing
