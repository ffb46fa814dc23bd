#include "tests/security/live_session.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "tests/security/hostile_values.h"

namespace orlix::testing {
namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // caller goes on.
    std::ofstream(path, std::ios::binary) << text;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : "; ") + i;
    return out;
}

}  // namespace

std::string Encode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Iterating as unsigned char keeps both shifts within the table: 0xFF becomes %FF and NUL
    // becomes %00.
    for (unsigned char c : text) {
        if (std::isalnum(c)) out += static_cast<char>(c);
        else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string Query(const std::multimap<std::string, std::string>& params) {
    std::string out;
    for (const auto& [k, v] : params) out += (out.empty() ? "?" : "&") + Encode(k) + "=" + Encode(v);
    return out;
}

HostileSession::HostileSession() {
    // The produced workbooks and /abrir_arquivo call xdg-open: the stand-in
    // only writes down what it was asked to open.
    const auto script = opener_.path() / "xdg-open";
    WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opener_.File("opened.log") + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (opener_.path().string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);

    live_ = std::make_unique<LiveOrlix>([](const std::filesystem::path& work) {
        WriteFile(work / "secret.txt", kSecretText);
        WriteFile(work / "secret.xlsx", kSecretText);
    });
    // Leaves cookie_ empty; callers have to test ok() before sending.
    if (!live_->ok()) return;
    WriteFile(live_->dataDir() / "secret.txt", kSecretText);
    WriteFile(live_->dataDir() / "secret.sqlite", kSecretText);
    cookie_ = live_->LoginAdmin();
}

std::string HostileSession::OpenerLog() const {
    // If nothing was opened the file does not exist, and the result is an empty string.
    std::ifstream in(opener_.File("opened.log"));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Answer HostileSession::Upload(const std::string& path, const httplib::MultipartFormDataItems& items) const {
    httplib::Client c("127.0.0.1", live_->port());
    c.set_read_timeout(20, 0);
    httplib::Headers headers{{"Cookie", cookie_}};
    auto r = c.Post(path.c_str(), headers, items);
    Answer a;
    // Without a response the answer keeps its defaults; Check takes status 0 to mean that none
    // came.
    if (!r) return a;
    a.status = r->status;
    a.location = r->get_header_value("Location");
    a.body = r->body;
    a.headers = r->headers;
    return a;
}

void HostileSession::RecordBaseline(const std::string& target) {
    // One set serves the whole session, whichever page a text came from.
    for (const auto& t : DatabaseErrorTexts(Get(target).body)) baseline_.insert(t);
}

void HostileSession::Check(const Answer& a, const std::string& what) const {
    SCOPED_TRACE(what);
    // Leaves only this function; the caller has to look at HasFailure to stop.
    ASSERT_NE(a.status, 0) << "no answer (connection failed or timed out)";
    // Refusals in the 4xx range are acceptable answers to a hostile value; a server error is not.
    EXPECT_LT(a.status, 500) << a.body.substr(0, 300);
    EXPECT_TRUE(a.Header("X-Orlix-Injected").empty()) << "a value split a header";
    if (!a.location.empty()) {
        EXPECT_EQ(a.location.find('\n'), std::string::npos);
        std::string lower = a.location;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(lower.rfind("javascript:", 0), 0u) << a.location;
        // A browser reads "//name" as an address on another host, although it looks like a local
        // path.
        EXPECT_NE(lower.rfind("//", 0), 0u) << "redirect to another host: " << a.location;
    }
    // Downloads and JSON are not rendered as markup, so the escaping rules below do not apply to
    // them.
    if (a.Header("Content-Type").find("text/html") == std::string::npos) return;
    auto findings = UnescapedFindings(a.body);
    EXPECT_TRUE(findings.empty()) << Joined(findings);
    for (const auto& t : DatabaseErrorTexts(a.body))
        EXPECT_TRUE(baseline_.count(t)) << "the page shows a database failure: \"" << t << "\"";
}

}  // namespace orlix::testing
