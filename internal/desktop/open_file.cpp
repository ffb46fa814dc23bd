/*
 * Builds the desktop's opener command for a file and hands it to the shared process starter,
 * reporting an error if that start fails.
 */
#include "internal/desktop/open_file.h"

#include <filesystem>
#include <system_error>

#include "internal/desktop/process_starter.h"

namespace orlix::desktop {
namespace {

// Does not check that the file exists; a missing one is left to the opener to notice.
std::string AbsoluteOrSame(const std::string& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    if (ec || absolute.empty()) return path;
    return absolute.string();
}

}  // namespace

OpenCommand OpenCommandFor(const std::string& absolutePath, DesktopKind kind) {
    if (kind == DesktopKind::Windows) return {"cmd", {"/c", "start", "", absolutePath}};
    return {"xdg-open", {absolutePath}};
}

Status OpenFileInOS(const std::string& path) {
    const OpenCommand command = OpenCommandFor(AbsoluteOrSame(path));
    if (!StartProcess(command.program, command.args))
        return Error("não foi possível iniciar " + command.program + " para abrir " + path);
    return {};
}

}  // namespace orlix::desktop
