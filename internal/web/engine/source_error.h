#pragma once
// Template errors name the file and the line: "index.html:42: <what>".
#include <string>
#include <string_view>

#include "internal/core/expected.h"

namespace orlix::tmpl {

inline orlix::Error SourceError(std::string_view name, int line, std::string_view what) {
    std::string message(name);
    message += ':';
    message += std::to_string(line);
    message += ": ";
    message += what;
    return orlix::Error(std::move(message));
}

}  // namespace orlix::tmpl
