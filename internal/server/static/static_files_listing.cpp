/*
 * Builds the HTML folder listing and the redirects that add or remove a final slash. Both pass
 * their paths through EscapePath; the listing then applies EscapeHtml on top, because a link sits
 * inside an HTML attribute. The two escapings are not interchangeable: "&" stays as it is in a
 * path but must become "&amp;" in the page.
 */
#include "internal/server/static/static_files_listing.h"

#include <algorithm>

namespace orlix::server {
namespace {

std::string EscapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&#34;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// "?", "#" and "%" are left out on purpose: unescaped they would start a query, a fragment or an
// escape sequence.
bool KeptInPath(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("-_.~$&+,/:;=@").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string RawQuery(const Request& req) {
    size_t q = req.raw.target.find('?');
    return q == std::string::npos ? "" : req.raw.target.substr(q + 1);
}

}  // namespace

std::string EscapePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (KeptInPath(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // High half first, then low: a space (0x20) becomes "%20". Non-ASCII text is escaped
            // byte by byte.
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

void WriteListing(Response& res, std::vector<ListingEntry> entries) {
    // Byte order, so "Z" comes before "a".
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::string html = "<pre>\n";
    for (const auto& e : entries) {
        std::string name = e.name + (e.isDir ? "/" : "");
        // "./" keeps a name with a colon from reading as a URL scheme.
        html += "<a href=\"" + EscapeHtml("./" + EscapePath(name)) + "\">" + EscapeHtml(name) + "</a>\n";
    }
    html += "</pre>\n";
    res.status = 200;
    res.set_content(html, "text/html; charset=utf-8");
}

void RedirectToSlashForm(const Request& req, Response& res, bool addSlash) {
    std::string path = req.path;
    if (addSlash) path += "/";
    else
        while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string query = RawQuery(req);
    res.status = 301;
    res.set_header("Location", EscapePath(path) + (query.empty() ? "" : "?" + query));
}

}  // namespace orlix::server
