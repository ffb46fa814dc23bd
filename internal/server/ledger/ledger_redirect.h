#pragma once
// Where a ledger change sends the browser back to: the page it came from, so
// filters and sort survive, but never off this server.
#include <cstdint>
#include <string>
#include <string_view>

#include "internal/server/http/request.h"

namespace orlix::server {

// The form's redirect, else the query's, else the Referer's path and query;
// "/" unless the result is a local path.
std::string getRedirectURL(const Request& req);

// A path on this server: starts with "/", not "//" nor "/\" (both leave the
// site), and holds no control character (browsers drop tabs and line breaks
// from addresses, so "/<tab>/evil.com" would become "//evil.com").
bool IsLocalPath(std::string_view url);

// The path and query of a URL ("" when it cannot be read as one).
std::string PathAndQuery(std::string_view url);

// The page the ledger form came from (getRedirectURL) with fluxo_msg=<code>
// added, and fluxo_saved=<saved> when `saved` is above zero.
std::string WithFluxoOutcome(const Request& req, std::string_view code, int64_t saved = 0);

// Flags in the main page's address that open one of its windows at load.
// Like the outcome messages they act once: the page's forms return without
// them, or every later change would open the window again.
inline constexpr std::string_view kWindowParams[] = {
    "modal_aberto", "modal_contas", "modal_usuarios", "modal_planos", "modal_senha", "modal_import", "modal_relatorio",
    "modal_dashboard", "modal_rel_generico", "modal_backup",
    // Another page's menu entry: ?menu=<action>[&menu_tab=<tab>] (menu.js).
    "menu", "menu_tab"};

// Where a change made in one of the main page's windows returns: the page
// the form was sent from (the form's redirect, so filters and sort survive)
// without its one-time window flags and messages, followed by `params`
// ("modal_contas=1..." to show the window again); "/?" + params when the
// form sent no local address.
std::string WindowReturnURL(const Request& req, std::string_view params);

}  // namespace orlix::server
