#pragma once
// The file routes: the built-in static files (/static/, /style/), the
// data-directory folders (/backups/, /saida/), the logo and the manifest.
#include <string>

#include "internal/core/embed.h"
#include "internal/reports/output_folder.h"
#include "internal/server/sessions/guards.h"
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

// The built-in static folder below the route prefix ("/static/", "/style/");
// the folder "style" of the working directory when nothing is built in.
HandlerFn ServeStaticFiles(std::string prefix);
void HandleBackupsFiles(Server& s, Request& req, Response& res);  // /backups/
void HandleSaidaFiles(Server& s, Request& req, Response& res);    // /saida/
void HandleLogo(Server& s, Request& req, Response& res);          // /logo.png
void HandleManifest(Server& s, Request& req, Response& res);      // /manifest.json

// Building blocks, also for other file routes.
// A file or folder of the embedded directory at rel ("" is its root).
void ServeEmbedded(const Request& req, Response& res, const EmbeddedDir& dir, const std::string& rel);
// A file or folder below base at rel, never anything outside base (a path
// or a symbolic link that leads out is not found).
void ServeFolder(const Request& req, Response& res, const std::string& base, const std::string& rel);

// Where produced workbooks are saved (shared with the report runners).
using reports::kSharedOutputFolder;
using reports::OutputFolder;
using reports::OutputUrl;

}  // namespace orlix::server
