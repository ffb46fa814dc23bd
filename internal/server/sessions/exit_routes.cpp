#include "internal/server/sessions/exit_routes.h"

#include <cstdlib>
#include <thread>

#include "internal/server/sessions/exit_guard.h"
#include "internal/server/sessions/session.h"

namespace orlix::server {
namespace {

constexpr auto kApiExitDelay = std::chrono::milliseconds(150);
constexpr auto kPageExitDelay = std::chrono::milliseconds(300);

// The window closes itself (exit.js).
constexpr const char* kExitPage = R"(<!DOCTYPE html>
<html lang="pt-BR">
<head>
<meta charset="utf-8">
<title>Saindo...</title>
<style>
html, body { height: 100%; margin: 0; }
body { background: #0f172a; color: #ffffff; font-family: sans-serif;
       display: flex; flex-direction: column; align-items: center; justify-content: center; text-align: center; }
p { color: #94a3b8; }
</style>
</head>
<body>
<h1>Encerrando o Orlix...</h1>
<p>Fechando o aplicativo...</p>
<script src="/static/exit.js"></script>
</body>
</html>
)";

}  // namespace

void ScheduleExit(Server& s, std::chrono::milliseconds delay) {
    std::function<void()> hook = s.OnExit;
    std::thread([hook, delay] {
        std::this_thread::sleep_for(delay);
        // The hook is once-only: a later caller returns while the first one
        // logs and ends the process, so only a missing hook exits here.
        if (!hook) std::_Exit(0);
        hook();
    }).detach();
}

void HandleApiExit(Server& s, Request& req, Response& res) {
    if (!AdmitExitRequest(req, res)) return;
    res.status = 200;
    res.set_content(R"({"status":"shutting_down"})", "application/json");
    ScheduleExit(s, kApiExitDelay);
}

void handleExit(Server& s, Request& req, Response& res) {
    if (!AdmitExitRequest(req, res)) return;
    ClearSession(res);  // the next start asks for a login again
    res.status = 200;
    res.set_content(kExitPage, "text/html; charset=utf-8");
    ScheduleExit(s, kPageExitDelay);
}

}  // namespace orlix::server
