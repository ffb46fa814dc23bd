// Where a programme's workbook template comes from, and which names the
// programme editor suggests.
#include <algorithm>
#include <filesystem>
#include <set>

#include "internal/assets/spreadsheets.h"
#include "internal/reports/programmes/relatorio_run.h"

namespace orlix::reports {
namespace {

namespace fs = std::filesystem;

// The last element of a path, ignoring trailing separators ("a/b/" -> "b").
fs::path LastElement(const std::string& name) {
    fs::path p(name);
    while (!p.empty() && p.filename().empty() && p.has_relative_path()) p = p.parent_path();
    return p.filename();
}

std::string LowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

}  // namespace

bool DentroDaPasta(const std::string& folder, const std::string& target) {
    std::error_code ec;
    fs::path root = fs::canonical(folder, ec);
    if (ec) return false;
    fs::path real = fs::canonical(target, ec);
    if (ec) return false;
    auto [rootEnd, realIt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return rootEnd == root.end();
}

Expected<xlsx::Workbook> AbrirModelo(const std::string& dataDir, const std::string& nomeArquivo, bool confinado) {
    std::error_code ec;
    fs::path caminho(nomeArquivo);
    if (!caminho.is_absolute()) caminho = fs::path(dataDir) / caminho;
    auto usavel = [&](const fs::path& p) {
        return fs::exists(p, ec) && (!confinado || DentroDaPasta(dataDir, p.string()));
    };
    if (!usavel(caminho)) caminho = fs::path(dataDir) / LastElement(nomeArquivo);
    if (usavel(caminho)) return xlsx::Workbook::OpenFile(caminho.string());

    // Users may name a built-in template without having it in the data
    // directory (or in another letter case); an unknown name starts afresh.
    if (auto embutido = assets::OpenSpreadsheetReader(nomeArquivo))
        return xlsx::Workbook::OpenBytes(std::move(*embutido));
    return xlsx::Workbook::NewEmpty();
}

std::vector<std::string> ArquivosSugeridos(const std::string& dataDir) {
    auto builtIn = assets::BuiltInSpreadsheetNames();
    std::set<std::string> nomes(builtIn.begin(), builtIn.end());
    std::error_code ec;
    for (fs::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string ext = LowerAscii(it->path().extension().string());
        if (ext == ".xls" || ext == ".xlsx") nomes.insert(it->path().filename().string());
    }
    return {nomes.begin(), nomes.end()};
}

}  // namespace orlix::reports
