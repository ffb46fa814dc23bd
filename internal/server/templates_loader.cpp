#include "internal/server/templates_loader.h"

namespace orlix::server {
// Filled in once the template engine lands.
void loadTemplates(Server&) {}
}  // namespace orlix::server
