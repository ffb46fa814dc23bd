// The entry and cash-box/chart routes, called directly on a server object.
#include <gtest/gtest.h>

#include <functional>

#include "internal/server/ledger/contas_handlers.h"
#include "internal/server/ledger/fluxo_handlers.h"
#include "tests/ledger/server_fixture.h"

namespace orlix::ledgertest {
namespace {

using Handler = void (*)(server::Server&, server::Request&, server::Response&);

// Each test hands a handler and a filled request to Call and then looks at two things: the
// Location the handler answered with, which carries any message code, and the rows left in the
// database.
class Routes : public LedgerServer {
protected:
    // Calls the handler and returns the Location of its 303.
    std::string Call(Handler h, FakeRequest& r) {
        // A handler that sets no Location makes this return an empty string, so the comparison in
        // the caller fails as well as the status check.
        httplib::Response res;
        h(*server_, *r, res);
        EXPECT_EQ(res.status, 303);
        return res.get_header_value("Location");
    }
    // A column name cannot be bound as a parameter, so it is joined into the statement; callers
    // pass fixed names only. The cast gives amounts as SQLite writes them, which is why 0 reads
    // "0.0" and 12,5 reads "12.5".
    std::string Col(const std::string& column, int64_t codigo) {
        return Text("SELECT CAST(" + column + " AS TEXT) FROM fluxo WHERE codigofluxo = ?", {codigo});
    }
};

TEST_F(Routes, SaveReadsTheEditorForm) {
    AddBox(1, "Caixa");
    AddEntry(57, "2024-01-01 00:00:00", 1, 0);
    // The observation is filled in so that the steps below can tell a form without the field from
    // one that sends it empty.
    Exec("UPDATE fluxo SET observacao = 'importada' WHERE codigofluxo = 57");

    FakeRequest copy;
    // gravar_copia together with an existing code saves a new entry, number 58, and leaves 57
    // alone. Without a lang field, "12,5" is read with a decimal comma.
    copy.Form("codigofluxo", "57").Form("gravar_copia", "1").Form("codigocontas", "1").Form("valorsaida", "12,5");
    copy.Form("valorentrada", "").Form("historico", "copiada").Form("datamovimento", "2024-05-10");
    copy.Form("redirect", "/?historico=x");
    // The redirect already has a query, so the message and the code of the saved entry are added
    // with "&". In the edit below there is no redirect, and they start the query of "/" instead.
    EXPECT_EQ(Call(server::handleSalvarFluxo, copy), "/?historico=x&fluxo_msg=entry_saved&fluxo_saved=58");
    EXPECT_EQ(Col("historico", 58), "copiada");
    EXPECT_EQ(Col("valorsaida", 58), "12.5");
    // A blank amount is stored as 0 and is not an error so long as the other amount is filled in.
    EXPECT_EQ(Col("valorentrada", 58), "0.0");
    EXPECT_EQ(Col("datamovimento", 58), "2024-05-10 00:00:00");
    EXPECT_EQ(Col("historico", 57), "");
    EXPECT_EQ(Col("valorentrada", 57), "1.0");  // the original is untouched

    FakeRequest edit;  // the page's editor: no observation field, code in codigofluxo_editar
    edit.Form("codigofluxo_editar", "57").Form("codigocontas", "1").Form("baixado", "1").Form("historico", "editada");
    edit.Form("valorentrada", "1.234,56").Form("datamovimento", "2024-05-11").Form("lang", "pt");
    EXPECT_EQ(Call(server::handleSalvarFluxo, edit), "/?fluxo_msg=entry_saved&fluxo_saved=57");
    EXPECT_EQ(Col("historico", 57), "editada");
    EXPECT_EQ(Col("confirmacao", 57), "1");
    EXPECT_EQ(Col("valorentrada", 57), "1234.56");
    // The edit form had no observacao field, so the stored text must survive. In the next step the
    // field is sent empty, and then the text is cleared.
    EXPECT_EQ(Col("observacao", 57), "importada");

    FakeRequest withObs;
    withObs.Form("codigofluxo", "57").Form("codigocontas", "1").Form("observacao", "").Form("historico", "h");
    // On an English page the comma groups thousands and the dot marks decimals, so this is 1234.5.
    withObs.Form("valorsaida", "1,234.50").Form("lang", "en").Form("datamovimento", "2024-05-11");
    Call(server::handleSalvarFluxo, withObs);
    EXPECT_EQ(Col("observacao", 57), "");
    EXPECT_EQ(Col("valorsaida", 57), "1234.5");

    // Saving by GET is ignored: nothing is written, and the answer is a plain "/" that does not
    // even follow the redirect given. The count of two below is entry 57 and its copy.
    FakeRequest get("GET");
    get.Query("codigofluxo", "57").Query("historico", "via GET").Query("redirect", "/?a=1");
    EXPECT_EQ(Call(server::handleSalvarFluxo, get), "/");
    EXPECT_EQ(Col("historico", 57), "h");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM fluxo"), 2);
}

// Every refusal names its rule and leaves the ledger as it was; the page
// script applies the same rules before posting.
TEST_F(Routes, SaveRefusesWhatTheEntryRulesRefuse) {
    AddBox(1, "Caixa");
    AddEntry(7, "2024-01-01 00:00:00", 1, 0);
    // A case lists just the fields that differ from the ordinary form built in the loop, so that a
    // single rule is broken at a time. The amount above the limit exceeds it by one cent, and an
    // amount of 0,00 counts as none.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> fields;
        const char* code;
    } cases[] = {
        {"comma decimals on an English page", {{"lang", "en"}, {"valorentrada", "150,75"}}, "money_invalid"},
        {"not a number", {{"valorentrada", "inf"}}, "money_invalid"},
        {"above the limit", {{"valorentrada", "10.000.000.000.000,01"}}, "money_too_large"},
        {"both amounts", {{"valorentrada", "1"}, {"valorsaida", "2"}}, "entry_one_value"},
        {"no amount", {{"valorentrada", "0,00"}}, "entry_one_value"},
        {"blank history", {{"historico", "   "}}, "entry_history_required"},
        {"no movement date", {{"datamovimento", ""}}, "entry_date_invalid"},
        {"year 1899", {{"datamovimento", "1899-12-31"}}, "entry_date_invalid"},
        {"year 2101", {{"datamovimento", "2101-01-01"}}, "entry_date_invalid"},
        {"31 April", {{"datamovimento", "2024-04-31"}}, "entry_date_invalid"},
        {"29 February of a common year", {{"dataocorrencia", "2023-02-29"}}, "entry_date_invalid"},
        {"an entry that is gone", {{"codigofluxo", "999"}}, "entry_not_found"},
    };
    // The count shows an added or removed row, and the joined text shows a changed history or
    // amount.
    const std::string snapshot = "SELECT COUNT(*) || group_concat(historico || valorentrada) FROM fluxo";
    const std::string before = Text(snapshot);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRequest r;
        // 29 February 2024 exists, because 2024 is a leap year. The 2023 date in the cases goes to
        // dataocorrencia instead, which shows that the second date is checked by the same calendar
        // rule.
        r.Form("codigocontas", "1").Form("historico", "h").Form("valorentrada", "5").Form("datamovimento", "2024-02-29");
        r.Form("redirect", "/?pagina=1");
        // Applied last, so that a case's fields stand in for the ordinary values above.
        for (const auto& [name, value] : c.fields) r.Set(name, value);
        EXPECT_EQ(Call(server::handleSalvarFluxo, r), std::string("/?pagina=1&fluxo_msg=") + c.code);
        EXPECT_EQ(Text(snapshot), before);
    }
}

TEST_F(Routes, ConfirmDeleteAndRestoreTakeTheirCodeAndAction) {
    AddBox(1, "Caixa");
    AddEntry(9, "2024-01-01 00:00:00", 1, 0);
    // The steps act on one entry in sequence, and each starts from the state the last one left: 1,
    // 0, 1, 0, 0, 0. The two toggles depend on this, so a step cannot be moved or inserted without
    // working out the expected values again.
    struct Step {
        const char* name;
        // A function and not a list of fields, because some steps put the code in the query and
        // others in the form, under id or codigofluxo.
        std::function<void(FakeRequest&)> fill;
        const char* confirmacao;
    } steps[] = {
        {"query id, acao with blanks and capitals",
         [](FakeRequest& r) { r.Query("id", "9").Query("acao", " Baixar "); }, "1"},
        {"form acao estornar", [](FakeRequest& r) { r.Form("id", "9").Form("acao", "estornar"); }, "0"},
        {"no action toggles", [](FakeRequest& r) { r.Form("codigofluxo", "9"); }, "1"},
        {"unknown action toggles", [](FakeRequest& r) { r.Form("id", "9").Form("acao", "talvez"); }, "0"},
        {"code 0 does nothing", [](FakeRequest& r) { r.Form("id", "0").Form("acao", "baixar"); }, "0"},
        {"non-numeric code does nothing", [](FakeRequest& r) { r.Form("id", "nove").Form("acao", "baixar"); }, "0"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        FakeRequest r;
        s.fill(r);
        // A code of 0 or one that is not a number gets the same plain return as a change that
        // worked, with no message.
        EXPECT_EQ(Call(server::handleConfirmarFluxo, r), "/");
        EXPECT_EQ(Col("confirmacao", 9), s.confirmacao);
    }

    FakeRequest del("GET");  // a plain link deletes like the page's form
    del.Query("id", "9");
    Call(server::handleExcluirFluxo, del);
    // Deleting only marks the row; it stays in the table, which is what lets the steps below
    // restore it.
    EXPECT_EQ(Col("excluido", 9), "1");

    FakeRequest other("POST", Ordinary("bia", "Bia"));
    other.Form("id", "9").Form("redirect", "/?somente_excluidos=1");
    // The refusal uses the same message as an entry that does not exist, and the redirect's own
    // filter is kept in front of it.
    EXPECT_EQ(Call(server::handleRestaurarFluxo, other), "/?somente_excluidos=1&fluxo_msg=entry_not_found");
    EXPECT_EQ(Col("excluido", 9), "1");  // deleted by admin: not hers to restore

    FakeRequest admin;
    admin.Form("id", "9");
    Call(server::handleRestaurarFluxo, admin);
    // Restoring writes "0" where a new entry has "N", so both values stand for an entry that is
    // not deleted.
    EXPECT_EQ(Col("excluido", 9), "0");
}

// A change the database refuses (a full disk, a lock, a damaged page: here
// a trigger that aborts) comes back with its own message, never as the plain
// return of a change that worked; one the user may not make, or on an entry
// that is gone, says so.
TEST_F(Routes, FailedChangesComeBackWithTheirReason) {
    // The message depends on the action asked for: the same failing update gives a different code
    // for baixar, for estornar and for a toggle. Box and chart failures also reopen their own
    // window through modal_contas or modal_planos. Editing a box or line that is gone needs no
    // trigger: it is reported as a failed save and must not create a new row.
    struct Case {
        const char* name;
        Handler handler;
        std::vector<std::pair<const char*, const char*>> form;
        const char* failure;  // trigger that makes the change fail, "" for none
        const char* location;
    } cases[] = {
        {"clear", server::handleConfirmarFluxo, {{"id", "5"}, {"acao", "baixar"}}, "BEFORE UPDATE ON fluxo",
         "/?pagina=2&fluxo_msg=entry_confirm_failed"},
        {"reverse", server::handleConfirmarFluxo, {{"id", "5"}, {"acao", "estornar"}}, "BEFORE UPDATE ON fluxo",
         "/?pagina=2&fluxo_msg=entry_reverse_failed"},
        {"toggle", server::handleConfirmarFluxo, {{"id", "5"}}, "BEFORE UPDATE ON fluxo",
         "/?pagina=2&fluxo_msg=entry_status_failed"},
        {"delete", server::handleExcluirFluxo, {{"id", "5"}}, "BEFORE UPDATE ON fluxo",
         "/?pagina=2&fluxo_msg=entry_delete_failed"},
        {"restore", server::handleRestaurarFluxo, {{"id", "5"}}, "BEFORE UPDATE ON fluxo",
         "/?pagina=2&fluxo_msg=entry_restore_failed"},
        {"clear a gone entry", server::handleConfirmarFluxo, {{"id", "99"}, {"acao", "baixar"}}, "",
         "/?pagina=2&fluxo_msg=entry_not_found"},
        {"delete a gone entry", server::handleExcluirFluxo, {{"id", "99"}}, "",
         "/?pagina=2&fluxo_msg=entry_not_found"},
        {"new box", server::handleSalvarConta, {{"descricao", "Banco"}}, "BEFORE INSERT ON contas",
         "/?pagina=2&modal_contas=1&contas_msg=account_save_failed"},
        {"box edit", server::handleSalvarConta, {{"codigocontas", "1"}, {"descricao", "Banco"}},
         "BEFORE UPDATE ON contas", "/?pagina=2&modal_contas=1&contas_msg=account_save_failed"},
        {"edit of a gone box", server::handleSalvarConta, {{"codigocontas", "77"}, {"descricao", "Banco"}}, "",
         "/?pagina=2&modal_contas=1&contas_msg=account_save_failed"},
        {"box without description", server::handleSalvarConta, {{"descricao", "  "}}, "",
         "/?pagina=2&modal_contas=1&contas_msg=account_desc_required"},
        {"box delete", server::handleExcluirConta, {{"id", "2"}}, "BEFORE DELETE ON contas",
         "/?pagina=2&modal_contas=1&contas_msg=account_delete_failed"},
        {"new line", server::handleSalvarPlano, {{"descricao", "Luz"}}, "BEFORE INSERT ON planodecontas",
         "/?pagina=2&modal_planos=1&planos_msg=plan_save_failed"},
        {"edit of a gone line", server::handleSalvarPlano, {{"codigo", "77"}, {"descricao", "Luz"}}, "",
         "/?pagina=2&modal_planos=1&planos_msg=plan_save_failed"},
        {"line without description", server::handleSalvarPlano, {{"descricao", ""}}, "",
         "/?pagina=2&modal_planos=1&planos_msg=plan_description_required"},
        {"line delete", server::handleExcluirPlano, {{"codigo", "2"}}, "BEFORE DELETE ON planodecontas",
         "/?pagina=2&modal_planos=1&planos_msg=plan_delete_failed"},
    };
    // In SQLite, joining NULL to a text gives NULL, and group_concat over no rows is NULL. Each of
    // the three tables therefore needs at least one row, or the whole snapshot would be NULL and
    // show no difference; the rows added in the loop see to that.
    const std::string snapshot =
        "SELECT (SELECT group_concat(codigofluxo || confirmacao || excluido) FROM fluxo) || '|' || "
        "(SELECT group_concat(codigocontas || descricao) FROM contas) || '|' || "
        "(SELECT group_concat(CodigoPlanoDeContas || Descricao) FROM planodecontas)";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM fluxo");
        Exec("DELETE FROM contas");
        Exec("DELETE FROM planodecontas");
        AddBox(1, "Caixa");
        AddBox(2, "Sem uso");
        AddLine(1, "Luz", "LZ");
        AddLine(2, "Sem uso", "SU");
        AddEntry(5, "2024-01-01 00:00:00", 1, 0, 1, 1, c.handler == server::handleRestaurarFluxo ? "1" : "N");
        const std::string before = Text(snapshot);
        // Created only after the rows are in place, as a trigger on INSERT would otherwise abort
        // the preparation itself. RAISE(ABORT) undoes the statement and returns an error to the
        // handler, just as a real database failure would.
        if (*c.failure) Exec(std::string("CREATE TRIGGER falha ") + c.failure + " BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
        FakeRequest r;
        for (const auto& [name, value] : c.form) r.Form(name, value);
        r.Form("redirect", "/?pagina=2");
        EXPECT_EQ(Call(c.handler, r), c.location);
        EXPECT_EQ(Text(snapshot), before);
        // The trigger must go before the next case adds its rows. IF EXISTS covers the cases that
        // made none.
        Exec("DROP TRIGGER IF EXISTS falha");
    }
}

TEST_F(Routes, EveryChangeRouteRespectsReservedBoxes) {
    AddBox(1, "Aberto");
    AddBox(2, "Reservado", true);
    // excluido is the state the entry starts in: the restore case needs one that is already
    // deleted, the others one that is not.
    struct Case {
        const char* name;
        Handler handler;
        std::function<void(FakeRequest&)> fill;
        const char* excluido;
    } cases[] = {
        {"save", server::handleSalvarFluxo,
         [](FakeRequest& r) {
             // The form names box 1, which the user may use, but entry 5 lies in reserved box 2.
             // The save has to be refused for the box the entry is in now, not only for the one it
             // would move to.
             r.Form("codigofluxo", "5").Form("codigocontas", "1").Form("historico", "tomada");
             r.Form("valorentrada", "1").Form("datamovimento", "2024-01-02");
         },
         "N"},
        {"save into the reserved box", server::handleSalvarFluxo,
         [](FakeRequest& r) {
             // The opposite direction: there is no entry code, so this would be a new entry, and
             // the reserved box is its destination.
             r.Form("codigocontas", "2").Form("historico", "nova").Form("valorentrada", "1").Form("datamovimento",
                                                                                                 "2024-01-02");
         },
         "N"},
        {"confirm", server::handleConfirmarFluxo, [](FakeRequest& r) { r.Form("id", "5").Form("acao", "baixar"); },
         "N"},
        {"delete", server::handleExcluirFluxo, [](FakeRequest& r) { r.Form("id", "5"); }, "N"},
        {"restore", server::handleRestaurarFluxo, [](FakeRequest& r) { r.Form("id", "5"); }, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM fluxo");
        // The entry is created again in box 2 for each case, so a change let through in one case
        // cannot affect the next.
        AddEntry(5, "2024-01-01 00:00:00", 1, 0, 2, 1, c.excluido);
        Exec("UPDATE fluxo SET usuario = 'ana'");
        const std::string snapshot = "SELECT group_concat(codigocontas || historico || confirmacao || excluido) FROM fluxo";
        const std::string before = Text(snapshot);
        FakeRequest r("POST", Ordinary());
        c.fill(r);
        // The Location is not compared here, since the test is about the ledger staying as it was;
        // Call still checks that the answer is a 303.
        Call(c.handler, r);
        EXPECT_EQ(Text(snapshot), before);
    }
}

TEST_F(Routes, CashBoxesSaveTrimmedAndReportRefusedDeletion) {
    FakeRequest save;
    // An empty codigocontas asks for a new box. The blanks around the description are cut before
    // it is stored.
    save.Form("codigocontas", "").Form("descricao", "  Banco X  ").Form("administrador", "1");
    EXPECT_EQ(Call(server::handleSalvarConta, save), "/?modal_contas=1");
    EXPECT_EQ(Text("SELECT descricao || '|' || administrador FROM contas"), "Banco X|1");

    // Neither a description made only of blanks nor a save sent by GET may add a box, so the count
    // below is still 1.
    FakeRequest blank;
    blank.Form("descricao", "   ");
    Call(server::handleSalvarConta, blank);
    FakeRequest get("GET");
    get.Query("descricao", "via GET");
    Call(server::handleSalvarConta, get);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM contas"), 1);

    AddEntry(1, "2024-01-01 00:00:00", 1, 0, 1);
    FakeRequest refused;
    // Both names for the code are sent, and the box meant is the one in id; the 0 in codigocontas
    // must not hide it.
    refused.Form("id", "1").Form("codigocontas", "0");
    EXPECT_EQ(Call(server::handleExcluirConta, refused),
              "/?modal_contas=1&contas_msg=account_cannot_delete_has_flow");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM contas"), 1);

    // Only entries that are not deleted hold a box in place. Once its one entry is marked deleted
    // the box can go, although the row is still in the table.
    Exec("UPDATE fluxo SET excluido = '1'");
    // Deleting also works by GET with the code in the query, unlike saving, which ignores a GET.
    FakeRequest byQuery("GET");
    byQuery.Query("codigocontas", "1");
    EXPECT_EQ(Call(server::handleExcluirConta, byQuery), "/?modal_contas=1");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM contas"), 0);
}

// Box and chart changes return to the ledger as the user left it (filters,
// sort, page) with only their own window open: window flags and messages
// from earlier visits never travel on, or every later change reopens them.
TEST_F(Routes, BoxAndChartChangesKeepFiltersAndDropOtherWindows) {
    AddEntry(1, "2024-01-01 00:00:00", 1, 0, 1, 1);  // keeps box 1 and line 1 in use
    // The window flags and messages in the old address are removed, the other parameters keep
    // their order and encoding, and the window just used is added at the end. In the first case
    // modal_planos and planos_msg go, caixa%5B%5D=2 stays as it is written, and modal_contas=1
    // comes last. In the refused box case the old contas_msg gives way to the new one.
    struct Case {
        const char* name;
        Handler handler;
        std::vector<std::pair<std::string, std::string>> form;
        // A redirect that starts with two slashes would be read by a browser as another host, so
        // it is dropped whole, its query included, and the return goes to "/".
        std::string redirect, location;
    } cases[] = {
        {"box save", server::handleSalvarConta, {{"descricao", "Banco"}},
         "/?historico=luz&modal_planos=1&caixa%5B%5D=2&planos_msg=x&pagina=2&sort_cols=cont_ASC",
         "/?historico=luz&caixa%5B%5D=2&pagina=2&sort_cols=cont_ASC&modal_contas=1"},
        {"box refused", server::handleExcluirConta, {{"id", "1"}}, "/?modal_contas=1&contas_msg=old&situacao=abertos",
         "/?situacao=abertos&modal_contas=1&contas_msg=account_cannot_delete_has_flow"},
        {"chart save", server::handleSalvarPlano, {{"descricao", "Luz"}},
         "/?modal_usuarios=1&modal_contas=1&documento=NF", "/?documento=NF&modal_planos=1"},
        {"chart refused", server::handleExcluirPlano, {{"codigo", "1"}}, "/",
         "/?modal_planos=1&planos_msg=plan_cannot_delete_has_flow"},
        {"foreign address", server::handleSalvarConta, {{"descricao", "B"}}, "//evil.example/?a=1",
         "/?modal_contas=1"},
    };
    AddLine(1, "Luz", "LZ");
    AddBox(1, "Caixa");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRequest r;
        for (const auto& [k, v] : c.form) r.Form(k, v);
        r.Form("redirect", c.redirect);
        EXPECT_EQ(Call(c.handler, r), c.location);
    }
}

TEST_F(Routes, OrdinaryUsersCannotUnreserveABox) {
    AddBox(3, "Cofre", true);
    FakeRequest r("POST", Ordinary());
    // The form has no administrador field, as when a checkbox is left unticked. Coming from an
    // ordinary user, that must not turn the flag off.
    r.Form("codigocontas", "3").Form("descricao", "Cofre");
    Call(server::handleSalvarConta, r);
    EXPECT_EQ(Int("SELECT administrador FROM contas WHERE codigocontas = 3"), 1);
    FakeRequest del("POST", Ordinary());
    del.Form("id", "3");
    // No entry uses box 3, so the only thing that can keep it from being deleted is the rule on
    // reserved boxes.
    Call(server::handleExcluirConta, del);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM contas"), 1);
}

TEST_F(Routes, ChartLinesSaveAndReportRefusedDeletion) {
    FakeRequest save;
    // A code of 0 asks for a new line, as an empty code does for a box. Blanks around the texts
    // are cut, so " LZ " is stored as LZ.
    save.Form("codigo", "0").Form("descricao", " Luz ").Form("mnemonico", " LZ ").Form("tipo", " D ");
    // A blank colour becomes #ffffff. The expected text ends in 10 because mostrar, sent as "1",
    // is stored as 1 while administrador, sent as "on", is stored as 0.
    save.Form("corfundo", "  ").Form("mostrar", "1").Form("administrador", "on");
    EXPECT_EQ(Call(server::handleSalvarPlano, save), "/?modal_planos=1");
    EXPECT_EQ(Text("SELECT Descricao || Mnemonico || Tipo || CorFundo || mostrar || Administrador FROM planodecontas"),
              "LuzLZD#ffffff10");
    // The code is read back because the database chose it; the entry and both deletions below have
    // to use the same one.
    int64_t codigo = Int("SELECT CodigoPlanoDeContas FROM planodecontas");

    AddEntry(1, "2024-01-01 00:00:00", 1, 0, 1, codigo);
    FakeRequest refused;
    refused.Form("codigo", std::to_string(codigo));
    EXPECT_EQ(Call(server::handleExcluirPlano, refused), "/?modal_planos=1&planos_msg=plan_cannot_delete_has_flow");

    // "S" marks an entry as deleted just as "1" does, so the line is no longer in use and its
    // deletion goes through.
    Exec("UPDATE fluxo SET excluido = 'S'");
    FakeRequest byQuery("GET");
    byQuery.Query("codigo", std::to_string(codigo));
    EXPECT_EQ(Call(server::handleExcluirPlano, byQuery), "/?modal_planos=1");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM planodecontas"), 0);
}

TEST_F(Routes, StandAloneCashBoxPageListsWhatTheUserMaySee) {
    AddBox(1, "Caixa Central");
    AddBox(2, "Cofre do Dono", true);
    // Both users get the same page with status 200; the only difference tested is whether the
    // reserved box appears.
    for (bool admin : {true, false}) {
        SCOPED_TRACE(admin ? "admin" : "ordinary");
        FakeRequest r("GET", admin ? Admin() : Ordinary());
        httplib::Response res;
        server::handleContas(*server_, *r, res);
        EXPECT_EQ(res.status, 200);
        EXPECT_NE(res.body.find("Caixa Central"), std::string::npos);
        // One comparison serves both users: the name must be found for the administrator and must
        // be nowhere in the page for the ordinary user.
        EXPECT_EQ(res.body.find("Cofre do Dono") != std::string::npos, admin);
        // The form that saves a box is on the page for both users, since an ordinary user is not
        // shut out of the page itself.
        EXPECT_NE(res.body.find("action=\"/contas/salvar\""), std::string::npos);
        EXPECT_NE(res.body.find("<title>Orlix - "), std::string::npos);
    }
}

}  // namespace
}  // namespace orlix::ledgertest
