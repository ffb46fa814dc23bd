#pragma once
// The encodings statements arrive in: UTF-8, or Latin-1 / Windows-1252 from
// older bank systems.
#include <string>
#include <string_view>

namespace orlix::bank {

bool IsUtf8(std::string_view text);
// Each byte as the Latin-1 character of that number.
std::string Latin1ToUtf8(std::string_view text);
// UTF-8 as it is, anything else read as Latin-1.
std::string AsUtf8(std::string_view text);
// Text files hold no NUL byte; UTF-16 and binary files do.
bool LooksBinary(std::string_view bytes);

}  // namespace orlix::bank
