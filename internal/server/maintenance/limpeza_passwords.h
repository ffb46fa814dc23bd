#pragma once
// How the cleanup page names account passwords. The built-in defaults ship
// with the program and are printed anyway, so they are shown; a password
// configured through the environment is a secret and is only named as such.
#include <string>

namespace orlix::server {

// The administrator's and the demonstration operator's password as the page
// shows them in lang.
std::string ShownAdminPasswordText(const std::string& lang);
std::string ShownDemoPasswordText(const std::string& lang);

}  // namespace orlix::server
