/*
 * Turns a FileToServe, whatever its source, into a complete HTTP answer. ServeFile sets the
 * validators, then decides in a fixed order: 304 when the client's copy is still good, 416 for a
 * range beyond the file, 206 for a usable range, otherwise 200 with everything. The bytes come
 * only from the writeBody callback, which receives a start and a length that already fit the
 * file's size. Dates are written and read by HttpDate and ParseHttpDate, to the second and in GMT,
 * so a Last-Modified value sent back by a client compares equal.
 */
#include "internal/server/static/static_files_http.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>

namespace orlix::server {
namespace {

// Indexed by tm_wday (0 is Sunday) and by tm_mon (0 is January). Fixed English names keep the
// dates independent of the process locale.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The whole text has to be digits: "12x", "+5", "-1", an empty text and a value beyond 64 bits all
// give nullopt.
std::optional<uint64_t> Number(std::string_view s) {
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string_view Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Weak comparison (W/ ignored), as If-None-Match asks for; "*" matches any.
bool EtagListMatches(std::string_view list, std::string_view etag) {
    // A file without an ETag matches nothing, not even "*", so it is sent in full.
    if (etag.empty()) return false;
    auto strip = [](std::string_view t) { return t.substr(0, 2) == "W/" ? t.substr(2) : t; };
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string_view item = Trim(list.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                          : comma - start));
        if (item == "*" || strip(item) == strip(etag)) return true;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return false;
}

bool NotModified(const Request& req, const FileToServe& f) {
    std::string inm = req.Header("If-None-Match");
    // If-None-Match decides alone when present; the date is not consulted even if no tag matches.
    if (!inm.empty()) return EtagListMatches(inm, f.etag);
    std::string ims = req.Header("If-Modified-Since");
    if (ims.empty() || !f.modTime) return false;
    auto since = ParseHttpDate(ims);
    // An unreadable date counts as no condition, and the file is sent.
    return since && *f.modTime <= *since;
}

// A Range is honoured unless If-Range names another version of the file.
bool RangeApplies(const Request& req, const FileToServe& f) {
    std::string ifRange = req.Header("If-Range");
    if (ifRange.empty()) return true;
    // A quoted value is compared as a strong tag. Anything else has to be a date, so a weak W/ tag
    // fails to parse and the whole file is sent.
    if (ifRange.front() == '"') return !f.etag.empty() && ifRange == f.etag;
    auto date = ParseHttpDate(ifRange);
    // Equality, not "<=": parts of two versions must not be joined, and a file with an older time
    // is another version too.
    return date && f.modTime && *date == *f.modTime;
}

// The browser may keep a copy but asks again before each use ("no-cache"):
// a 304 costs one round trip, and after an upgrade the pages never run an
// old script, which a heuristic freshness time could allow.
void WriteValidators(Response& res, const FileToServe& f) {
    if (f.modTime) res.set_header("Last-Modified", HttpDate(*f.modTime));
    if (!f.etag.empty()) res.set_header("ETag", f.etag);
    res.set_header("Cache-Control", "no-cache");
}

}  // namespace

std::string HttpDate(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::optional<std::time_t> ParseHttpDate(std::string_view text) {
    char day[4] = {}, month[4] = {};
    int d = 0, y = 0, h = 0, mi = 0, s = 0;
    std::string copy(text);
    int n = std::sscanf(copy.c_str(), "%3s, %d %3s %d %d:%d:%d GMT", day, &d, month, &y, &h, &mi, &s);
    // All seven fields must be read, otherwise the date is rejected. The weekday is read but not
    // checked against the date.
    if (n != 7) return std::nullopt;
    auto found = std::find_if(std::begin(kMonths), std::end(kMonths),
                              [&](const char* m) { return std::strcmp(m, month) == 0; });
    if (found == std::end(kMonths)) return std::nullopt;
    std::tm tm{};
    tm.tm_mday = d;
    // struct tm counts months from 0 and years from 1900: "05 Mar 2024" gives tm_mon 2 and tm_year
    // 124. timegm() reads the fields as UTC, the inverse of gmtime_r() in HttpDate.
    tm.tm_mon = static_cast<int>(found - std::begin(kMonths));
    tm.tm_year = y - 1900;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return timegm(&tm);
}

std::optional<ByteRange> ParseRange(std::string_view header, uint64_t size) {
    if (header.substr(0, 6) != "bytes=") return std::nullopt;
    std::string_view rangeText = Trim(header.substr(6));
    if (rangeText.find(',') != std::string_view::npos) return std::nullopt;
    size_t dash = rangeText.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string_view first = Trim(rangeText.substr(0, dash)), last = Trim(rangeText.substr(dash + 1));
    if (first.empty()) {  // the final N bytes
        auto n = Number(last);
        if (!n) return std::nullopt;
        if (*n == 0 || size == 0) return ByteRange{false};
        // With size 1000, "bytes=-200" gives start 800 and length 200; "bytes=-5000" is cut to the
        // whole file.
        uint64_t len = std::min(*n, size);
        return ByteRange{true, size - len, len};
    }
    auto start = Number(first);
    if (!start) return std::nullopt;
    // This check also catches an empty file, for which size - 1 below would wrap around.
    if (*start >= size) return ByteRange{false};
    uint64_t end = size - 1;
    if (!last.empty()) {
        auto e = Number(last);
        // An end before the start is malformed, not unsatisfiable: "bytes=500-400" yields the
        // whole file, not a 416.
        if (!e || *e < *start) return std::nullopt;
        end = std::min(*e, size - 1);
    }
    // Both ends are inclusive, hence the + 1. With size 1000, "bytes=900-4999" ends at 999 and has
    // length 100.
    return ByteRange{true, *start, end - *start + 1};
}

std::string ContentTypeFor(std::string_view name) {
    static const std::map<std::string, std::string, std::less<>> types = {
        {".css", "text/css; charset=utf-8"},
        {".csv", "text/csv; charset=utf-8"},
        {".gif", "image/gif"},
        {".htm", "text/html; charset=utf-8"},
        {".html", "text/html; charset=utf-8"},
        {".ico", "image/x-icon"},
        {".jpeg", "image/jpeg"},
        {".jpg", "image/jpeg"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".md", "text/markdown; charset=utf-8"},
        {".pdf", "application/pdf"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".xls", "application/vnd.ms-excel"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".xml", "text/xml; charset=utf-8"},
    };
    size_t dot = name.rfind('.');
    // The last dot must lie in the final segment, since embedded files pass their whole path as
    // name: "v1.2/readme" has no extension.
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos)
        return "application/octet-stream";
    std::string ext(name.substr(dot));
    // Lowercases ASCII letters only, so "LOGO.PNG" finds ".png" whatever the locale.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    auto it = types.find(ext);
    return it == types.end() ? "application/octet-stream" : it->second;
}

void NotFound(Response& res) {
    res.status = 404;
    res.set_content("404 page not found\n", "text/plain; charset=utf-8");
}

void ServeFile(const Request& req, Response& res, const FileToServe& f) {
    // Set before the first return, so that 304 and 416 answers carry the validators as well.
    WriteValidators(res, f);
    if (NotModified(req, f)) {
        res.status = 304;
        return;
    }
    res.set_header("Accept-Ranges", "bytes");
    std::string type = ContentTypeFor(f.name);
    std::optional<ByteRange> range;
    // An absent or malformed header leaves range empty, which leads to the 200 at the end.
    if (RangeApplies(req, f)) range = ParseRange(req.Header("Range"), f.size);
    if (range && !range->satisfiable) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(f.size));
        res.set_content("invalid range: failed to overlap\n", "text/plain; charset=utf-8");
        return;
    }
    if (range) {
        res.status = 206;
        // Content-Range names the last byte, not the length: start 800 and length 200 of 1000 give
        // "bytes 800-999/1000". A satisfiable range holds at least one byte, so the subtraction
        // cannot wrap.
        res.set_header("Content-Range", "bytes " + std::to_string(range->start) + "-" +
                                            std::to_string(range->start + range->length - 1) + "/" +
                                            std::to_string(f.size));
        f.writeBody(res, range->start, range->length, type);
        return;
    }
    res.status = 200;
    f.writeBody(res, 0, f.size, type);
}

}  // namespace orlix::server
