#pragma once
// The checks every request passes before routing, whatever its route:
//  - its Host header names this machine, so that a web site whose name was
//    made to resolve to 127.0.0.1 (DNS rebinding) cannot drive the
//    application through the user's browser;
//  - a request that changes something comes from one of this server's own
//    pages: a page on another port of localhost is "same site" to the
//    browser, so SameSite cookies alone do not stop it.
#include <httplib.h>

#include <string>
#include <vector>

namespace orlix::server {

struct AdmissionPolicy {
    // Names and addresses other machines reach this server by (only when
    // serving the network); localhost and loopback addresses always count.
    std::vector<std::string> hostNames;
    bool tls = false;
};

// The name part of a Host header, lower-cased ("[::1]:8080" -> "::1").
std::string HostName(const std::string& host);

// An empty Host (HTTP/1.0 clients) is admitted: browsers always send one.
bool IsOwnHost(const std::string& host, const AdmissionPolicy& policy);

// GET, HEAD and OPTIONS change nothing; every other method may.
bool IsStateChangingMethod(const std::string& method);

// True when the browser says the request comes from this server's own
// origin: Origin equals it; or, without Origin, Sec-Fetch-Site is
// "same-origin" or "none"; or, without both, the Referer is one of its
// pages. A request with none of the three is not a browser's (every
// current browser sends Sec-Fetch-Site) and is admitted: scripts, the
// newer instance asking this one to exit, the tests.
bool IsFromThisOrigin(const std::string& origin, const std::string& secFetchSite, const std::string& referer,
                      const std::string& host, bool tls);

// A read that another site's page makes in the background (an image, a
// script, a fetch, a frame) rather than the user following a link to a page:
// it may not see, nor trigger what a read triggers (a file opened on the
// desktop).
bool IsForeignSubresource(const std::string& secFetchSite, const std::string& mode, const std::string& dest);

// All three checks; answers 403 and returns false when refused.
bool AdmitRequest(const httplib::Request& raw, httplib::Response& res, const AdmissionPolicy& policy);

}  // namespace orlix::server
