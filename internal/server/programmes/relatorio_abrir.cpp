// /abrir_arquivo: opens a produced workbook (or a backup) on the desktop of
// the machine the server runs on.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "internal/server/sessions/login_language.h"
#include "internal/desktop/open_file.h"
#include "internal/server/programmes/relatorio_handlers.h"
#include "internal/reports/programmes/relatorio_run.h"
#include "internal/server/static/static_files.h"
#include "internal/server/render/render.h"

namespace orlix::server {
namespace fs = std::filesystem;
using reports::DentroDaPasta;
namespace {

void PlainError(Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Without a slash, find gives npos and the whole path is returned: "saida/x.xlsx" and "saida" both
// yield "saida". An absolute path yields an empty element.
std::string_view FirstElement(std::string_view path) { return path.substr(0, path.find('/')); }

// Expects a path from LimparCaminho, where a remaining ".." can only stand at the front. The slash
// in "../" keeps a name such as "..notes" from matching.
bool LeavesUpward(std::string_view cleaned) { return cleaned == ".." || cleaned.starts_with("../"); }

}  // namespace

std::string LimparCaminho(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    const bool rooted = !path.empty() && path.front() == '/';
    // The parts are views into path, so path must stay unchanged until they are joined below.
    std::vector<std::string_view> parts;
    std::string_view rest(path);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // ".." takes back the element before it. With nothing to take back it is kept in a
            // relative path and dropped in a rooted one: "a/../../b" gives "../b", "/a/../../b"
            // gives "/b".
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!rooted) parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }
    std::string out = rooted ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + std::string(parts[i]);
    return out.empty() ? "." : out;
}

bool ArquivoPermitido(const std::string& cleaned) {
    // A relative path is read from the data directory; one that climbs out of
    // it is refused whatever its extension.
    if (!std::filesystem::path(cleaned).is_absolute() && LeavesUpward(cleaned)) return false;
    std::string_view first = FirstElement(cleaned);
    // The extension test is case-sensitive and applies whatever the folder: "dados/x.xlsx" passes,
    // "dados/x.XLSX" does not. Below saida and backups the extension does not matter.
    return first == "saida" || first == "backups" || EndsWith(cleaned, ".xlsx") || EndsWith(cleaned, ".xls");
}

namespace {

// What an ordinary user may open: files inside the data folder, outside the
// backups and the administrators' own outputs. Every refusal reads as a
// missing file, so the answer tells nothing about the rest of the machine.
bool UsuarioComumPodeAbrir(const std::string& dataDir, const std::string& cleaned, const fs::path& caminho) {
    if (fs::path(cleaned).is_absolute() || LeavesUpward(cleaned)) return false;
    std::string_view first = FirstElement(cleaned);
    if (first == "backups") return false;
    if (first == "saida") {
        // The shared folder needs its own test here, because the wider one at the end would accept
        // anything in the data folder, the administrators' outputs included.
        std::string shared = (fs::path(dataDir) / "saida" / kSharedOutputFolder).string();
        return DentroDaPasta(shared, caminho.string());
    }
    return DentroDaPasta(dataDir, caminho.string());
}

}  // namespace

// The order of the steps matters. The path is cleaned first, since the rules look only at its
// first element, its leading ".." and its ending; then come the general rule, the rule for
// ordinary users on the joined path, and only then the disk.
void handleAbrirArquivo(Server& s, Request& req, Response& res) {
    std::string arquivo = TrimSpace(req.Query("arquivo"));
    if (arquivo.empty()) arquivo = TrimSpace(req.PostForm("arquivo"));
    if (arquivo.empty()) return PlainError(res, 400, "Arquivo não especificado");

    const bool admin = models::IsAdmin(req.user);
    // One leading slash is dropped, so "/saida/x.xlsx" is read from the data folder as
    // "saida/x.xlsx". front() needs the check for an empty name above.
    if (arquivo.front() == '/') arquivo.erase(0, 1);
    const std::string cleaned = LimparCaminho(arquivo);
    if (!ArquivoPermitido(cleaned)) return PlainError(res, admin ? 403 : 404, admin ? "Acesso não permitido" : "Arquivo não encontrado");

    fs::path caminho(cleaned);
    if (!caminho.is_absolute()) caminho = fs::path(s.DataDir) / caminho;
    if (!admin && !UsuarioComumPodeAbrir(s.DataDir, cleaned, caminho))
        return PlainError(res, 404, "Arquivo não encontrado");
    struct stat info {};
    if (::stat(caminho.c_str(), &info) != 0)
        return PlainError(res, 404,
                          "Arquivo não encontrado: stat " + caminho.string() + ": " + std::strerror(errno));

    // From here on the answer is JSON, while the refusals above are plain text; a caller must be
    // ready for both.
    if (auto opened = desktop::OpenFileInOS(caminho.string()); !opened)
        return WriteJson(res, {{"success", false}, {"error", opened.error().message}}, 500);
    WriteJson(res, {{"success", true}, {"arquivo", cleaned}});
}

}  // namespace orlix::server
