// The Excel form of a financial report: a one-sheet workbook saved in the
// data directory's saida folder, opened on the desktop when asked, and sent
// as a download. The workbook is written to a file (the writer has no
// in-memory output) and the response reads it back in chunks.
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "internal/server/http/error_answer.h"
#include "internal/core/clock.h"
#include "internal/core/log.h"
#include "internal/i18n/format.h"
#include "internal/i18n/i18n.h"
#include "internal/repository/backup_files.h"
#include "internal/reports/render.h"
#include "internal/desktop/open_file.h"
#include "internal/server/static/static_files.h"
#include "internal/server/static/static_files_listing.h"
#include "internal/server/reports/report_handlers.h"

namespace orlix::server {
namespace {

namespace fs = std::filesystem;
using i18n::T;

std::string LocalTime(const char* format) { return core::LocalNowText(format); }

// A name no other export uses at the same moment.
std::string UniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    return std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// True when a new file could be created at path (it is left there, empty).
// Never an existing name: a symbolic link planted under the predictable name
// would otherwise have the workbook written wherever it points.
bool CanCreate(const fs::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Where the workbook is written: a temporary name inside saida, renamed to
// the saved name once complete (an export of the same report in the same
// second then replaces the whole file, never half of it); or, when saida
// cannot be written, a temporary file elsewhere that is only sent.
struct Target {
    fs::path writing;
    fs::path saved;  // empty when the copy cannot be saved
};

Target ChooseTarget(const std::string& folder, const std::string& fileName) {
    const fs::path saida = folder;
    std::error_code ec;
    (void)repository::files::MakeDirs(saida.string());  // private to the user, as the data is
    fs::path writing = saida / (".exportando-" + UniqueSuffix() + ".xlsx");
    if (CanCreate(writing)) return {writing, saida / fileName};
    log::Printf("exportação Excel: não foi possível gravar em {}; a planilha só será enviada", saida.string());
    // A name nobody can guess in the shared temporary folder.
    std::string elsewhere = (fs::temp_directory_path(ec) / "orlix-relatorio-XXXXXX.xlsx").string();
    int fd = ::mkstemps(elsewhere.data(), 5);
    if (fd >= 0) ::close(fd);
    return {elsewhere, {}};
}

// The finished workbook, read back in chunks by the response.
struct OpenedFile {
    std::FILE* file = nullptr;
    size_t size = 0;
    ~OpenedFile() {
        if (file) std::fclose(file);
    }
};

void SendFile(Response& res, std::shared_ptr<OpenedFile> f) {
    res.set_content_provider(f->size, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                             [f](size_t offset, size_t length, httplib::DataSink& sink) {
                                 char buf[64 * 1024];
                                 if (std::fseek(f->file, static_cast<long>(offset), SEEK_SET) != 0) return false;
                                 size_t n = std::fread(buf, 1, std::min(length, sizeof buf), f->file);
                                 return n > 0 && sink.write(buf, n);
                             });
}

}  // namespace

std::string ReportFileTitle(std::string title) {
    for (char& c : title)
        if (c == ' ' || c == '/' || c == '\\') c = '_';
    return title;
}

void AnswerReportWorkbook(Server& s, Response& res, const Request& req, const std::string& lang,
                          const reports::Definition& def, const ReportFilter& rf) {
    // A report that cannot be read is an error, not an empty workbook.
    auto rows = reports::OpenRows(def, {*s.FluxoRepo, rf.Filtros, rf.User, lang});
    if (!rows) {
        const Error& why = rows.error();
        SendError(res, lang, Error(why.code, std::string(def.errorPrefix) + why.message), "relatório Excel");
        return;
    }

    const std::string fileTitle = ReportFileTitle(T(lang, def.titleKey));
    const Target target = ChooseTarget(OutputFolder(s.DataDir, models::IsAdmin(req.user)),
                                       fileTitle + "_" + LocalTime("%Y%m%d_%H%M%S") + ".xlsx");
    Status written = reports::WriteWorkbook(target.writing.string(), def, lang, rf.Filtros, **rows);
    rows->reset();  // the rows are read; give the connection back before sending
    auto opened = std::make_shared<OpenedFile>();
    if (written) opened->file = std::fopen(target.writing.c_str(), "rb");
    std::error_code ec;
    if (!opened->file) {
        fs::remove(target.writing, ec);
        const Error why = written ? Error(ErrorCode::Storage, "erro ao ler a planilha gerada")
                                  : Error(written.error().code, std::string(def.errorPrefix) + written.error().message);
        SendError(res, lang, why, "relatório Excel");
        return;
    }
    opened->size = static_cast<size_t>(fs::file_size(target.writing, ec));

    // The open handle keeps the content whatever happens to the name.
    bool saved = false;
    if (!target.saved.empty()) {
        fs::rename(target.writing, target.saved, ec);
        saved = !ec;
        if (ec) log::Printf("exportação Excel: não foi possível salvar {}: {}", target.saved.string(), ec.message());
    }
    if (!saved) fs::remove(target.writing, ec);
    if (saved && req.FormValue("abrir_excel") == "1") (void)desktop::OpenFileInOS(target.saved.string());

    res.status = 200;
    res.set_header("Content-Disposition",
                   "attachment; filename=\"" + fileTitle + "_" + LocalTime("%Y-%m-%d") + ".xlsx\"");
    res.set_header("Cache-Control", "no-cache, no-store, must-revalidate");
    // Where the copy in "saida" went, for the page to tell the user (percent-
    // encoded: a header carries no raw UTF-8 reliably).
    if (saved) res.set_header("X-Orlix-Saved-Copy", EscapePath(target.saved.string()));
    SendFile(res, std::move(opened));
}

}  // namespace orlix::server
