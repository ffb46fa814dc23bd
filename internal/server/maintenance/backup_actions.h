#pragma once
// The form actions of the backup page and the banners they leave: success
// texts are trusted markup (the page inserts them as they are), so every
// name that goes into them is escaped here; error texts are plain text.
#include <string>

#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

struct BackupActionOutcome {
    bool ran = false;        // some action field was "1"
    std::string tab;         // the tab the action belongs to
    std::string msgSuccess;  // markup
    std::string msgError;    // text
};

// Runs the POST actions in their fixed order; folder is the folder in use
// and may be changed by the folder actions. Never called for GET.
BackupActionOutcome RunBackupActions(Server& s, const Request& req, const std::string& lang, std::string& folder);

// A maintenance error for the page: "busy, try again" in the user's
// language when the operation gave up waiting for the database, else the
// error's own text.
std::string MaintenanceErrorText(const std::string& lang, const Error& e);

// HTML-escaped text, for names placed into trusted markup.
std::string HtmlEscape(const std::string& text);

}  // namespace orlix::server
