#pragma once
// Opens a file produced by the server (a workbook, a backup) with the
// desktop's associated application, without waiting for it.
#include <string>
#include <vector>

#include "internal/core/expected.h"

namespace orlix::desktop {

enum class DesktopKind { Windows, Other };

#ifdef _WIN32
inline constexpr DesktopKind kThisDesktop = DesktopKind::Windows;
#else
inline constexpr DesktopKind kThisDesktop = DesktopKind::Other;
#endif

// The program and argument list that open `absolutePath`. Windows goes
// through `cmd /c start` with an empty window title (without it, a quoted
// path would be taken as the title); the process starter encloses the empty
// title and a path with blanks in double quotes. Elsewhere xdg-open gets the
// path as one argument, so no shell ever reads it.
struct OpenCommand {
    std::string program;
    std::vector<std::string> args;
};
OpenCommand OpenCommandFor(const std::string& absolutePath, DesktopKind kind = kThisDesktop);

// Makes the path absolute (keeps it unchanged when that fails) and starts
// the opener through the shared process starter. Only a failure to start
// the process is reported; what the opened program does is not observed.
Status OpenFileInOS(const std::string& path);

}  // namespace orlix::desktop
