/*
 * Looks up values in an already filled Request and removes temporary files that nobody took over.
 * The lookups change nothing and answer an absent name with an empty string, an empty vector or
 * nullptr; HasQuery and HasFormValue tell absent from empty.
 */
#include "internal/server/http/request.h"

#include <unistd.h>

#include <utility>

namespace orlix::server {
namespace {
// The value that came first: equal_range keeps insertion order, find does
// not promise to.
std::string First(const Fields& f, const std::string& key) {
    auto [b, e] = f.equal_range(key);
    return b == e ? std::string() : b->second;
}
void AppendAll(const Fields& f, const std::string& key, std::vector<std::string>& out) {
    auto [b, e] = f.equal_range(key);
    for (auto it = b; it != e; ++it) out.push_back(it->second);
}
std::string TrimSpaces(std::string s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}
}  // namespace

std::string Request::Query(const std::string& key) const { return First(query, key); }
bool Request::HasQuery(const std::string& key) const { return query.count(key) > 0; }
std::vector<std::string> Request::QueryValues(const std::string& key) const {
    std::vector<std::string> out;
    AppendAll(query, key, out);
    return out;
}
std::string Request::PostForm(const std::string& key) const { return First(form, key); }
std::string Request::FormValue(const std::string& key) const {
    // Presence decides, not content: x= in the body with x=5 in the query gives "".
    if (form.count(key)) return First(form, key);
    return First(query, key);
}
bool Request::HasFormValue(const std::string& key) const { return form.count(key) > 0 || query.count(key) > 0; }
std::vector<std::string> Request::FormValues(const std::string& key) const {
    std::vector<std::string> out;
    AppendAll(form, key, out);
    AppendAll(query, key, out);
    return out;
}
std::string Request::Header(const std::string& name) const { return raw.get_header_value(name); }

std::string Request::Cookie(const std::string& name) const {
    auto [b, e] = raw.headers.equal_range("Cookie");
    for (auto it = b; it != e; ++it) {
        const std::string& line = it->second;
        size_t pos = 0;
        // With "a=1;" the second turn starts at 4, the line's size, where substr still returns an
        // empty part instead of throwing.
        while (pos <= line.size()) {
            size_t semi = line.find(';', pos);
            std::string part = TrimSpaces(line.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos));
            size_t eq = part.find('=');
            if (eq != std::string::npos && part.substr(0, eq) == name) {
                // Cut at the first equals sign, so "s=ab==" gives "ab==".
                std::string v = part.substr(eq + 1);
                // The size test keeps a lone quote from counting as both the opening and the
                // closing one.
                if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
                return v;
            }
            if (semi == std::string::npos) break;
            pos = semi + 1;
        }
    }
    return "";
}

const UploadedFile* Request::File(const std::string& field) const {
    // The pointer leads into files, so it holds only while that vector is left unchanged.
    for (const auto& f : files)
        if (f.field == field) return &f;
    return nullptr;
}

TempFile::~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

// Leaves path_ empty, which the destructor takes as nothing to remove; a second call returns "".
std::string TempFile::Release() { return std::exchange(path_, std::string()); }

}  // namespace orlix::server
