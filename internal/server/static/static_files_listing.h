#pragma once
// Folder listings and the slash redirects of a static file server.
#include <string>
#include <vector>

#include "internal/server/http/request.h"

namespace orlix::server {

struct ListingEntry {
    std::string name;
    bool isDir = false;
};

// <pre> with one link per entry, sorted by name, folders with a final "/";
// names are escaped for the link and for the text.
void WriteListing(Response& res, std::vector<ListingEntry> entries);

// A folder asked for without its final "/" (addSlash) or a file asked for
// with one: 301 to the other form, query kept.
void RedirectToSlashForm(const Request& req, Response& res, bool addSlash);

// The path in the form a Location header or a link carries it.
std::string EscapePath(const std::string& path);

}  // namespace orlix::server
