#pragma once
#include "internal/server/server.h"

namespace orlix::server {
// Parses the built-in page templates (and development overrides from
// internal/web/templates in the working directory) into s.Templates.
void loadTemplates(Server& s);
}  // namespace orlix::server
