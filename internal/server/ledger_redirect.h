#pragma once
// Where a ledger change sends the browser back to: the page it came from, so
// filters and sort survive, but never off this server.
#include <string>
#include <string_view>

#include "internal/server/request.h"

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

}  // namespace orlix::server
