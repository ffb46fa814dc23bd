#include "internal/server/ledger/fluxo_entry_form.h"

#include "internal/server/ledger/ledger_form.h"

namespace orlix::server {
namespace {

int64_t EntryCode(const Request& req) {
    if (req.FormValue("gravar_copia") == "1") return 0;  // save as a copy: always a new entry
    int64_t codigo = IntOrZero(req.FormValue("codigofluxo"));
    return codigo != 0 ? codigo : IntOrZero(req.FormValue("codigofluxo_editar"));
}

// The language the amounts were typed in: the page's own (sent with the
// form, so a language switched in another window meanwhile does not change
// how "1.234" reads), else the user's.
std::string TypedLanguage(const Request& req) {
    std::string lang = req.FormValue("lang");
    return lang == "pt" || lang == "en" || lang == "es" ? lang : req.user.Lang;
}

}  // namespace

EntryText TextFromForm(const Request& req) {
    return {TypedLanguage(req),
            req.FormValue("valorentrada"),
            req.FormValue("valorsaida"),
            req.FormValue("datamovimento"),
            req.FormValue("dataocorrencia"),
            req.FormValue("historico")};
}

models::Fluxo EntryFromForm(const Request& req) {
    models::Fluxo f;
    f.CodigoFluxo = EntryCode(req);
    f.CodigoContas = IntOrZero(req.FormValue("codigocontas"));
    f.CodigoPlanoContas = IntOrZero(req.FormValue("codigoplanodecontas"));
    f.Confirmacao = req.FormValue("confirmacao") == "1" || req.FormValue("baixado") == "1" ? 1 : 0;
    f.DataMovimento = req.FormValue("datamovimento");
    f.NumeroDocumento = req.FormValue("numerodocumento");
    f.Historico = req.FormValue("historico");
    f.DataOcorrencia = req.FormValue("dataocorrencia");
    f.Observacao = req.FormValue("observacao");
    return f;
}

}  // namespace orlix::server
