/*
 * Names a workbook download and sends it. The file name is built from programme and day, then
 * written into the header twice: once reduced to ASCII and once percent-encoded in full, so a
 * client can use whichever form it understands.
 */
#include "internal/server/programmes/relatorio_download.h"

namespace orlix::server {
namespace {

// UTF-8 continuation bytes look like 10xxxxxx: 0xA9 & 0xC0 is 0x80, while the lead byte 0xC3 gives
// 0xC0.
bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// Printable ASCII except what ends or escapes a quoted string or names a
// folder; each other character (a whole UTF-8 sequence) becomes one "_".
std::string AsciiFallback(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c >= 0x80) {
            // Only the first byte of a sequence adds a "_", so "é" (C3 A9) becomes one and not
            // two.
            if (!IsContinuationByte(c)) out += '_';
        } else if (c < 0x20 || c == 0x7F || c == '"' || c == '\\' || c == '/') {
            out += '_';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// RFC 5987: attr-chars as they are, every other byte percent-encoded.
std::string PercentEncoded(const std::string& name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        // Ranges are spelled out because isalnum depends on the locale.
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first: 0xC3 gives index 12, "C", then index 3, "3", so "é" ends as
            // "%C3%A9".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace

std::string NomeDownload(const std::string& nomeProgramacao, const std::tm& agora) {
    std::string nome = nomeProgramacao;
    // Only blanks are replaced here; characters that would harm the header are dealt with in
    // ContentDisposition.
    for (char& c : nome)
        if (c == ' ') c = '_';
    char dia[16];
    std::strftime(dia, sizeof dia, "%Y%m%d", &agora);
    return "relatorio_" + nome + "_" + dia + ".xlsx";
}

std::string ContentDisposition(const std::string& nomeArquivo) {
    return "attachment; filename=\"" + AsciiFallback(nomeArquivo) + "\"; filename*=UTF-8''" +
           PercentEncoded(nomeArquivo);
}

void EnviarPlanilha(Response& res, std::string bytes, const std::string& nomeArquivo) {
    res.status = 200;
    res.set_header("Content-Disposition", ContentDisposition(nomeArquivo));
    res.set_content(std::move(bytes), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
}

}  // namespace orlix::server
