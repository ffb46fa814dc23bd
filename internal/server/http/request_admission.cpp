/*
 * Decides from the headers and method alone whether a request may go on to routing. AdmitRequest
 * tests the Host first, then takes one of two branches: a state-changing method must pass the
 * origin test, any other method the foreign-subresource test. The helpers only compare strings;
 * the response is touched solely on refusal.
 */
#include "internal/server/http/request_admission.h"

#include <algorithm>
#include <cctype>

#include "internal/server/sessions/exit_guard.h"

namespace orlix::server {
namespace {

std::string Lower(std::string s) {
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can give for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

void Refuse(httplib::Response& res) {
    res.status = 403;
    res.set_content("403 acesso negado\n", "text/plain; charset=utf-8");
}

}  // namespace

std::string HostName(const std::string& host) {
    // Brackets come first: an IPv6 address holds colons itself, so the cut at the first ':' below
    // would leave just "[".
    if (!host.empty() && host.front() == '[') return Lower(host.substr(1, host.find(']') - 1));
    return Lower(host.substr(0, host.find(':')));
}

bool IsOwnHost(const std::string& host, const AdmissionPolicy& policy) {
    if (host.empty()) return true;
    std::string name = HostName(host);
    if (name == "localhost" || IsLoopbackAddress(name)) return true;
    return std::any_of(policy.hostNames.begin(), policy.hostNames.end(),
                       [&](const std::string& own) { return Lower(own) == name; });
}

bool IsStateChangingMethod(const std::string& method) {
    return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

bool IsFromThisOrigin(const std::string& origin, const std::string& secFetchSite, const std::string& referer,
                      const std::string& host, bool tls) {
    std::string self = std::string(tls ? "https://" : "http://") + Lower(host);
    if (!origin.empty()) return Lower(origin) == self;
    if (!secFetchSite.empty()) {
        std::string site = Lower(secFetchSite);
        return site == "same-origin" || site == "none";
    }
    if (!referer.empty()) return Lower(referer).rfind(self + "/", 0) == 0;
    return true;
}

bool IsForeignSubresource(const std::string& secFetchSite, const std::string& mode, const std::string& dest) {
    std::string site = Lower(secFetchSite);
    // A missing header gives an empty string, which counts as not foreign.
    if (site != "same-site" && site != "cross-site") return false;
    return !(Lower(mode) == "navigate" && Lower(dest) == "document");
}

bool AdmitRequest(const httplib::Request& raw, httplib::Response& res, const AdmissionPolicy& policy) {
    std::string host = raw.get_header_value("Host");
    bool admitted = IsOwnHost(host, policy);
    if (admitted && IsStateChangingMethod(raw.method))
        admitted = IsFromThisOrigin(raw.get_header_value("Origin"), raw.get_header_value("Sec-Fetch-Site"),
                                    raw.get_header_value("Referer"), host, policy.tls);
    else if (admitted)
        admitted = !IsForeignSubresource(raw.get_header_value("Sec-Fetch-Site"), raw.get_header_value("Sec-Fetch-Mode"),
                                         raw.get_header_value("Sec-Fetch-Dest"));
    if (!admitted) Refuse(res);
    return admitted;
}

}  // namespace orlix::server
