// Confirming a reconciliation, undoing a batch, and the list of batches.
#include "internal/repository/conciliacao_repository.h"
#include "internal/server/bank/conciliacao_answer.h"
#include "internal/server/bank/conciliacao_handlers.h"

namespace orlix::server {
namespace {

// "<line id>:<number>" into its parts; false for anything else.
bool SplitChoice(const std::string& value, std::string& lineId, int64_t& number) {
    // Searched from the right because a line id may itself contain colons: "a:b:12" gives the id
    // "a:b" and the number 12. A colon in first place would mean an empty id and is refused.
    const size_t colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    lineId = value.substr(0, colon);
    number = PositiveField(value.substr(colon + 1));
    // PositiveField turns malformed text into 0, so this one test covers blank, negative and
    // non-numeric parts. The id may already be filled in when the result is false.
    return number > 0;
}

}  // namespace

// Parses every choice before the repository is touched, so one malformed value refuses the whole
// request and nothing is settled or created.
void handleConciliacaoConfirmar(Server& s, Request& req, Response& res) {
    const int64_t box = PositiveField(req.FormValue("codigocontas"));
    if (box == 0) return AnswerProblem(res, req, "bank_err_choose_box");
    std::vector<repository::ConciliacaoSettle> settles;
    std::vector<repository::ConciliacaoCreate> creates;
    // Here the number after the colon is the code of an existing ledger entry; in criar[] below it
    // is the chart line for an entry to be created.
    for (const auto& value : req.FormValues("baixar[]")) {
        repository::ConciliacaoSettle settle;
        if (!SplitChoice(value, settle.lineId, settle.codigofluxo))
            return AnswerProblem(res, req, "bank_err_invalid_choice");
        settles.push_back(std::move(settle));
    }
    for (const auto& value : req.FormValues("criar[]")) {
        repository::ConciliacaoCreate create;
        if (!SplitChoice(value, create.lineId, create.codigoPlano))
            return AnswerProblem(res, req, "bank_err_invalid_choice");
        creates.push_back(std::move(create));
    }
    repository::ConciliacaoRepository repo(*s.Holder);
    // The token of the reading the choices were made on (the page sends it; a
    // request without one confirms against the latest upload).
    auto done = repo.Confirm(box, req.user, settles, creates, req.FormValue("extrato"));
    if (!done) return AnswerFailure(res, req, done.error(), "conciliação: confirmar");
    AnswerOk(res, {{"lote", done->lote}, {"baixados", done->baixados}, {"criados", done->criados}});
}

void handleConciliacaoDesfazer(Server& s, Request& req, Response& res) {
    const int64_t lote = PositiveField(req.FormValue("lote"));
    // A missing or malformed batch number gets the same sentence that AnswerFailure gives for a
    // batch the repository does not find.
    if (lote == 0) return AnswerProblem(res, req, "bank_err_gone", 404);
    repository::ConciliacaoRepository repo(*s.Holder);
    if (auto undone = repo.Undo(lote, req.user); !undone)
        return AnswerFailure(res, req, undone.error(), "conciliação: desfazer");
    AnswerOk(res, {{"lote", lote}});
}

void handleConciliacaoLotes(Server& s, Request& req, Response& res) {
    const int64_t box = PositiveField(req.FormValue("codigocontas"));
    if (box == 0) return AnswerProblem(res, req, "bank_err_choose_box");
    repository::ConciliacaoRepository repo(*s.Holder);
    // Access to the box is settled before its batches are read, so a refused user learns nothing
    // about them.
    if (auto allowed = repo.CheckBox(box, req.user); !allowed) return AnswerFailure(res, req, allowed.error(), "box");
    auto batches = repo.Batches(box);
    if (!batches) return AnswerFailure(res, req, batches.error(), "conciliação: lotes");
    // Started as an array so that a box without batches answers [] and not null.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& b : *batches)
        list.push_back({{"lote", b.lote},
                        {"usuario", b.usuario},
                        {"criado_em", b.criadoEm},
                        {"desfeito", b.desfeito},
                        {"baixados", b.baixados},
                        {"criados", b.criados}});
    AnswerOk(res, {{"lotes", list}});
}

}  // namespace orlix::server
