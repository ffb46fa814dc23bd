#pragma once
// How a refused deletion of a cash box or chart line reaches the user. The
// change redirects to the main page with the window open and a fixed code,
// e.g. /?modal_contas=1&contas_msg=account_cannot_delete_has_flow; the code
// doubles as the dictionary key, so the page never shows text taken from the
// address.
#include <optional>
#include <string_view>

namespace orlix::server {

inline constexpr std::string_view kContasOutcomeParam = "contas_msg";  // with modal_contas=1
inline constexpr std::string_view kPlanosOutcomeParam = "planos_msg";  // with modal_planos=1

// An entry save answers through fluxo_msg (with fluxo_saved=<code of the
// entry> on success, so the page can scroll to the row and highlight it).
inline constexpr std::string_view kFluxoOutcomeParam = "fluxo_msg";
inline constexpr std::string_view kFluxoSavedParam = "fluxo_saved";
inline constexpr std::string_view kFluxoSavedCode = "entry_saved";
inline constexpr std::string_view kFluxoNotFoundCode = "entry_not_found";
inline constexpr std::string_view kFluxoSaveFailedCode = "entry_save_failed";
// The grid's actions on one entry answer only when they fail (the changed row
// is what shows success); a row the user may not change is entry_not_found.
inline constexpr std::string_view kFluxoConfirmFailedCode = "entry_confirm_failed";
inline constexpr std::string_view kFluxoReverseFailedCode = "entry_reverse_failed";
inline constexpr std::string_view kFluxoStatusFailedCode = "entry_status_failed";
inline constexpr std::string_view kFluxoDeleteFailedCode = "entry_delete_failed";
inline constexpr std::string_view kFluxoRestoreFailedCode = "entry_restore_failed";

inline constexpr std::string_view kContaEmUsoCode = "account_cannot_delete_has_flow";
inline constexpr std::string_view kPlanoEmUsoCode = "plan_cannot_delete_has_flow";
inline constexpr std::string_view kContaDescricaoCode = "account_desc_required";
inline constexpr std::string_view kContaSaveFailedCode = "account_save_failed";
inline constexpr std::string_view kContaDeleteFailedCode = "account_delete_failed";
inline constexpr std::string_view kPlanoDescricaoCode = "plan_description_required";
inline constexpr std::string_view kPlanoSaveFailedCode = "plan_save_failed";
inline constexpr std::string_view kPlanoDeleteFailedCode = "plan_delete_failed";

struct LedgerMessage {
    std::string_view key;   // dictionary key, the same as the code
    std::string_view type;  // "success" or "error", as MessagePlanoType expects
};

// For the main page: the message of a code read from contas_msg or
// planos_msg, or nullopt for anything that is not a known code.
std::optional<LedgerMessage> ContasMessageForCode(std::string_view code);
std::optional<LedgerMessage> PlanosMessageForCode(std::string_view code);
std::optional<LedgerMessage> FluxoMessageForCode(std::string_view code);

}  // namespace orlix::server
