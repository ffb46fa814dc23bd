#pragma once
// The folder picker of the backup page: lists the sub-folders of a folder on
// the server and creates new ones, answering two AJAX actions on /backup.
#include <string>

#include "internal/server/http/request.h"

namespace orlix::server {

// Answers "listar_diretorios" (any method) and "criar_diretorio" (POST
// only) of the query's ajax_action with JSON and returns true; any other
// request is left alone (false). current is the backup folder in use.
bool handleDirectoryPickerAjax(Response& res, const Request& req, const std::string& current,
                               const std::string& defaultFolder);

}  // namespace orlix::server
