#pragma once
#include <string>

#include "internal/server/http/request.h"

namespace orlix::server {

// Sends folder/<last element of name> as an attachment when it is a plain
// ".sqlite" file; false (nothing sent) otherwise.
bool SendBackupFile(Response& res, const std::string& folder, const std::string& name);

}  // namespace orlix::server
