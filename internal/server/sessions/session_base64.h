#pragma once
// Standard Base64 (A-Z a-z 0-9 + /, "=" padding), strict on decoding.
#include <optional>
#include <string>
#include <string_view>

namespace orlix::server {

std::string EncodeBase64(std::string_view bytes);
// nullopt when the text is not padded Base64 of the standard alphabet.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace orlix::server
