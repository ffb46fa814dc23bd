#pragma once
// What is decided about a request before its body is read: a body costs
// memory (or disk) to read, so nobody gets that far without a route that
// takes one and, unless the route is open to anyone, a valid session.
#include "internal/server/http/request.h"
#include "internal/server/http/request_body.h"
#include "internal/server/http/router.h"
#include "internal/server/http/server.h"

namespace orlix::server {

struct BodyGate {
    bool read = false;          // false: res holds the answer, the body stays unread
    BodyLimits limits;          // how much may be read
    bool handlerAnswers = false;  // a body refused is the handler's to report (req.bodyFailure)
};

BodyGate GateBody(Server& s, const Router& router, Request& req, Response& res);

// The folder uploads are written to while they arrive.
std::string UploadFolder(const Server& s);

}  // namespace orlix::server
