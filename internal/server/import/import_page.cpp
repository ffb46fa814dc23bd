#include "internal/server/import/import_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "internal/i18n/i18n.h"
#include "internal/server/http/request_body.h"
#include "internal/repository/backup_files.h"
#include "internal/repository/backup_repository.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/import/import_codes.h"
#include "internal/import/import_extract.h"
#include "internal/import/import_runner.h"
#include "internal/import/import_source.h"

namespace orlix::server {
namespace fs = std::filesystem;
using importer::FileExtension;
using importer::FindUnmatchedCodes;
using importer::IsAccessExtension;
using importer::IsCsvExtension;
using importer::OpenLegacyTable;
using importer::ImporterOf;
using importer::SafetyCopyBeforeReplace;
using importer::TableImporter;
using importer::UnmatchedCodes;

namespace {

struct ImportAnswer {
    bool ok = false;
    std::string message;  // the error, or the success text
    int64_t read = 0, inserted = 0;
    UnmatchedCodes unmatched;  // codes to confirm before importing
};

ImportAnswer Failure(std::string message) {
    ImportAnswer a;
    a.message = std::move(message);
    return a;
}

// Query-value encoding of a form: blanks become "+", everything but
// letters, digits and -_.~ is percent-encoded.
std::string FormEncode(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else if (c == ' ') out += '+';
        else out += fmt::format("%{:02X}", c);
    }
    return out;
}

void Answer(Response& res, bool ajax, const ImportAnswer& a) {
    if (!ajax) {
        res.status = 303;
        res.set_header("Location", std::string("/?modal_import=1&") + (a.ok ? "import_success=" : "import_error=") +
                                       FormEncode(a.message));
        return;
    }
    nlohmann::json body = a.ok ? nlohmann::json{{"success", true},
                                                {"message", a.message},
                                                {"read_count", a.read},
                                                {"inserted_count", a.inserted}}
                               : nlohmann::json{{"success", false}, {"error", a.message}};
    if (!a.ok && a.read > 0) {
        body["read_count"] = a.read;
        body["inserted_count"] = a.inserted;
    }
    if (!a.unmatched.empty())
        body["unmatched_codes"] = {{"caixas", a.unmatched.caixas}, {"planos", a.unmatched.planos}};
    res.status = a.ok ? 200 : 400;
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

std::string Trim(const std::string& text) {
    size_t a = text.find_first_not_of(" \t\r\n\v\f");
    if (a == std::string::npos) return "";
    return text.substr(a, text.find_last_not_of(" \t\r\n\v\f") - a + 1);
}

// The extension of an uploaded file's name; "" without a dot or when a
// slash or backslash follows the last dot.
std::string UploadExtension(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos) return "";
    std::string ext = name.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string ExistingLegacyFile() {
    for (const char* name : {"dravik.mdb", "dravik.accdb", "dravik.MDB", "Dravik.mdb"}) {
        std::error_code ec;
        if (fs::exists(name, ec)) return name;
    }
    return "";
}

// The saved upload, removed when the request ends whatever the outcome.
class TempUpload {
public:
    ~TempUpload() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    const std::string& Path() const { return path_; }

    // Empty on success, else the error to answer, in lang.
    std::string Save(const std::string& dataDir, const UploadedFile& file, const std::string& ext,
                     const std::string& lang) {
        fs::path dir = fs::path(dataDir) / "backups" / "temp_import";
        std::error_code ec;
        // A folder that cannot be made fails the write below, which is reported.
        (void)repository::files::MakeDirs(dir.string());
        auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
        std::string path = (dir / fmt::format("import_{}{}", nanos, ext)).string();
        if (file.spooled) {
            // Already on disk, written as it arrived: it only takes the name
            // whose extension tells the importer what it is.
            if (::rename(file.spooled->path().c_str(), path.c_str()) != 0)
                return i18n::T(lang, "import_temp_save_error", {{"msg", std::strerror(errno)}});
            file.spooled->Release();
            path_ = path;
            return "";
        }
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return i18n::T(lang, "import_temp_create_error", {{"msg", path + ": " + std::strerror(errno)}});
        path_ = path;
        std::string failure = WriteAll(fd, file.content);
        if (::close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
        if (!failure.empty()) return i18n::T(lang, "import_temp_save_error", {{"msg", failure}});
        return "";
    }

private:
    static std::string WriteAll(int fd, const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::write(fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::strerror(n < 0 ? errno : EIO);
            done += static_cast<size_t>(n);
        }
        return "";
    }
    std::string path_;
};

std::vector<std::string> TablesToImport(const std::string& tableName, const std::string& file) {
    if (tableName != "todas" && tableName != "all") return {tableName};
    if (IsCsvExtension(FileExtension(file))) return {"fluxo"};
    return {"contas", "planodecontas", "fluxo"};
}

// Each table is imported in its own transaction, so a table that could not
// be read or written is left exactly as it was while the others are
// imported. The answer is a success only when every table was; otherwise it
// names the tables imported and the tables that failed.
ImportAnswer ImportTables(Server& s, const std::string& file, const std::vector<std::string>& tables, bool replace,
                          const std::string& lang) {
    TableImporter importer = ImporterOf(*s.FluxoRepo);
    bool single = tables.size() == 1;
    ImportAnswer answer;
    std::vector<std::string> notes, done, failed;
    for (const auto& table : tables) {
        auto source = OpenLegacyTable(file, table);
        if (!source) {
            if (single) return Failure(source.error().message);
            notes.push_back(i18n::T(lang, "import_note_ignored", {{"table", table}, {"msg", source.error().message}}));
            failed.push_back(table);
            continue;
        }
        if (source->recordCount == 0) {
            notes.push_back(i18n::T(lang, "import_note_empty", {{"table", table}}));
            continue;
        }
        auto written = importer(table, source->header, source->records(), replace, {});
        if (!written) {
            const std::string cause = written.error().message;
            if (single) return Failure(i18n::T(lang, "import_write_error", {{"table", table}, {"msg", cause}}));
            notes.push_back(i18n::T(lang, "import_note_write_error", {{"table", table}, {"msg", cause}}));
            failed.push_back(table);
            continue;
        }
        notes.push_back(i18n::T(lang, "import_note_counts",
                                {{"table", table},
                                 {"read", std::to_string(source->recordCount)},
                                 {"written", std::to_string(*written)}}));
        done.push_back(table);
        answer.read += source->recordCount;
        answer.inserted += *written;
    }
    answer.ok = failed.empty();
    answer.message = i18n::T(lang, answer.ok ? "import_done" : "import_partial") + " " +
                     fmt::format("{}", fmt::join(notes, " | "));
    if (!answer.ok) {
        auto list = [&](const std::vector<std::string>& t) {
            return t.empty() ? i18n::T(lang, "import_none") : fmt::format("{}", fmt::join(t, ", "));
        };
        answer.message += ". " + i18n::T(lang, "import_partial_tables", {{"done", list(done)}, {"failed", list(failed)}});
    }
    if (replace && !done.empty()) answer.message += " " + i18n::T(lang, "import_replaced_note");
    return answer;
}

// The safety copy's line at the end of a replacing import's answer,
// whatever its outcome.
ImportAnswer WithSafetyCopy(ImportAnswer answer, const std::string& path, const std::string& lang) {
    const bool closed = !answer.message.empty() && std::string_view(".!?").find(answer.message.back()) != std::string_view::npos;
    answer.message += (closed ? " " : ". ") + i18n::T(lang, "import_safety_copy", {{"path", path}});
    return answer;
}

// Messages in the user's language; the causes inside them are the
// repository's own texts.
ImportAnswer Import(Server& s, Request& req) {
    const std::string& lang = req.user.Lang;
    if (!req.hasUser || !models::IsAdmin(req.user)) return Failure(i18n::T(lang, "import_admin_only"));
    if (!req.IsPost()) return Failure(i18n::T(lang, "import_method_not_allowed"));
    if (req.bodyFailure.Failed()) return Failure(BodyFailureText(req));
    // The HTTP layer has read the body already, the file straight to disk;
    // a body that is not a multipart form is unreadable here.
    if (!req.raw.is_multipart_form_data())
        return Failure(i18n::T(lang, "import_not_multipart"));

    bool useExisting = req.FormValue("use_existing") == "1";
    std::string replaceValue = req.FormValue("replace_all");
    bool replace = replaceValue == "1" || replaceValue == "on";
    std::string tableName = Trim(req.FormValue("table_name"));
    if (tableName.empty()) tableName = "fluxo";

    TempUpload upload;
    std::string file;
    if (useExisting) {
        file = ExistingLegacyFile();
        if (file.empty()) return Failure(i18n::T(lang, "import_legacy_file_missing"));
    } else {
        const UploadedFile* sent = req.File("file");
        if (!sent) return Failure(i18n::T(lang, "import_no_file"));
        std::string ext = UploadExtension(sent->filename);
        if (!IsCsvExtension(ext) && !IsAccessExtension(ext))
            return Failure(i18n::T(lang, "import_unsupported_format", {{"ext", ext}}));
        if (auto failure = upload.Save(s.DataDir, *sent, ext, lang); !failure.empty()) return Failure(failure);
        file = upload.Path();
    }
    auto tables = TablesToImport(tableName, file);
    // Entries whose box or line codes name nothing are imported only once
    // the user has seen the list and confirmed.
    if (req.FormValue("codes_confirmed") != "1") {
        auto unmatched = FindUnmatchedCodes(s.ContasRepo.get(), file, tables, replace);
        if (unmatched && !unmatched->empty()) {
            ImportAnswer a = Failure(i18n::T(lang, "import_unmatched_codes_list",
                                             {{"boxes", fmt::format("{}", fmt::join(unmatched->caixas, ", "))},
                                              {"lines", fmt::format("{}", fmt::join(unmatched->planos, ", "))}}));
            a.unmatched = std::move(*unmatched);
            return a;
        }
    }
    if (!replace) return ImportTables(s, file, tables, replace, lang);
    auto safety = SafetyCopyBeforeReplace(*s.BackupRepo);
    if (!safety) return Failure(i18n::T(lang, "import_safety_copy_failed", {{"msg", safety.error().message}}));
    return WithSafetyCopy(ImportTables(s, file, tables, replace, lang), *safety, lang);
}

}  // namespace

void handleImportarFluxo(Server& s, Request& req, Response& res) {
    bool ajax = req.Header("X-Requested-With") == "XMLHttpRequest" || req.Query("ajax") == "1";
    Answer(res, ajax, Import(s, req));
}

}  // namespace orlix::server
