// Reading an uploaded statement and proposing its pairing with the ledger.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "internal/bank/chart_rules.h"
#include "internal/bank/csv_statement.h"
#include "internal/bank/matching.h"
#include "internal/bank/ofx_reader.h"
#include "internal/core/ascii.h"
#include "internal/i18n/i18n.h"
#include "internal/repository/conciliacao_repository.h"
#include "internal/server/bank/conciliacao_answer.h"
#include "internal/server/bank/conciliacao_handlers.h"
#include "internal/server/http/request_body.h"
#include "internal/server/http/request_gate.h"
#include "internal/server/render/render.h"

namespace orlix::server {
namespace {

using nlohmann::json;

// The upload as a file on disk (libofx reads files) and its bytes. Uploads
// on this route are written to disk as they arrive; one that came in memory
// (a direct call) is written out here and removed with this object.
class StatementUpload {
public:
    // Only a file created by Load is removed; a spooled upload never sets ownPath_ and stays with
    // its owner.
    ~StatementUpload() {
        if (!ownPath_.empty()) ::unlink(ownPath_.c_str());
    }
    // False when the file is too large or cannot be read; `problem` says which.
    bool Load(const Server& s, const UploadedFile& file, std::string& problem) {
        if (file.spooled) {
            path_ = file.spooled->path();
            std::error_code ec;
            // The size is asked of the file system first, so an oversized upload is refused before
            // its bytes are read into memory.
            auto size = std::filesystem::file_size(path_, ec);
            if (ec) return Fail(problem, "bank_err_unreadable");
            if (size > kStatementMaxBytes) return Fail(problem, "bank_err_too_big");
            std::ifstream in(path_, std::ios::binary);
            std::stringstream buffer;
            buffer << in.rdbuf();
            bytes_ = buffer.str();
            // A file that could not be opened leaves this stream failed. An empty one fails only
            // the buffer's insertion, so it passes with no bytes and is left to the readers to
            // judge.
            return in ? true : Fail(problem, "bank_err_unreadable");
        }
        if (file.content.size() > kStatementMaxBytes) return Fail(problem, "bank_err_too_big");
        bytes_ = file.content;
        std::string path = UploadFolder(s) + "/extrato_XXXXXX";
        // mkstemp replaces the XXXXXX in place, so path holds the real file name only after this
        // call.
        int fd = ::mkstemp(path.data());
        if (fd < 0) return Fail(problem, "bank_err_unreadable");
        // Set before writing, so the destructor also removes a file whose write fell short.
        ownPath_ = path_ = path;
        // A partial write counts as a failure, since libofx would otherwise read a truncated
        // statement.
        bool written = ::write(fd, bytes_.data(), bytes_.size()) == static_cast<ssize_t>(bytes_.size());
        ::close(fd);
        return written ? true : Fail(problem, "bank_err_unreadable");
    }
    const std::string& Path() const { return path_; }
    const std::string& Bytes() const { return bytes_; }

private:
    static bool Fail(std::string& problem, const char* key) {
        problem = key;
        return false;
    }
    std::string path_, ownPath_, bytes_;
};

// A column number counted from 0; anything else (blank, "-1") is no column.
int ColumnField(const Request& req, const std::string& name) {
    const std::string v = req.FormValue(name);
    int column = bank::kNoColumn;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), column);
    // Trailing text voids the number: "2" is the third column, "2x" is no column.
    return ec == std::errc() && end == v.data() + v.size() && column >= 0 ? column : bank::kNoColumn;
}

// The columns the user just chose (then remembered for the box), or those
// remembered; nullopt when neither exists yet.
std::optional<bank::CsvLayout> CsvLayoutFor(repository::ConciliacaoRepository& repo, int64_t box, const Request& req) {
    // The presence of this field, even blank, marks a request that carries a column choice; the
    // remembered layout is then not consulted.
    if (req.HasFormValue("csv_data")) {
        bank::CsvLayout l;
        std::string sep = req.FormValue("csv_separador"), dec = req.FormValue("csv_decimal");
        // A tab travels as the word "tab", a blank means a semicolon, and otherwise only the first
        // character counts.
        l.separator = sep == "tab" ? '\t' : sep.empty() ? ';' : sep[0];
        l.decimal = dec == "." ? '.' : ',';
        l.header = req.FormValue("csv_cabecalho") != "0";
        l.date = ColumnField(req, "csv_data");
        l.description = ColumnField(req, "csv_descricao");
        l.amount = ColumnField(req, "csv_valor");
        l.credit = ColumnField(req, "csv_credito");
        l.debit = ColumnField(req, "csv_debito");
        l.document = ColumnField(req, "csv_documento");
        // An incomplete choice is returned unsaved, so it cannot replace a remembered layout and
        // the handler asks for the columns again.
        if (l.Complete()) (void)repo.SaveCsvLayout(box, l);  // a failed save only means asking again next time
        return l;
    }
    auto stored = repo.CsvLayoutOf(box);
    // A failed lookup is treated like a box with no layout: the user is asked for the columns
    // instead of getting an error.
    return stored ? *stored : std::nullopt;
}

// Sends sample rows so that the user can point out the columns. The separator is spelled as
// CsvLayoutFor reads it back, with "tab" for the tab character.
json ColumnsQuestion(const Request& req, const std::string& bytes) {
    bank::CsvSample sample = bank::SampleCsv(bytes);
    return {{"success", false},
            {"precisa_colunas", true},
            {"separador", sample.separator == '\t' ? std::string("tab") : std::string(1, sample.separator)},
            {"amostra", sample.rows},
            {"error", i18n::T(UserLang(req), "bank_csv_choose_columns")}};
}

json EntryJson(const repository::ConciliacaoEntry& e) {
    return {{"data", core::IsoDay(e.entry.date)},
            {"historico", e.historico},
            {"documento", e.entry.document},
            {"valor", e.entry.amount.ToStored()},
            {"pendente", e.entry.pending}};
}

// The proposal: each line with its suggestion or ties, the entries they
// name, and the chart line the user's rules suggest for lines left alone.
json Proposal(repository::ConciliacaoRepository& repo, int64_t box, const bank::Statement& statement) {
    auto reconciled = repo.ReconciledKeys(box);
    auto rules = repo.Rules();
    // Lines need not be in date order, hence the search for both ends. The statement must have at
    // least one line, because both iterators are dereferenced below.
    auto [first, last] = std::minmax_element(statement.lines.begin(), statement.lines.end(),
                                             [](const auto& a, const auto& b) { return a.date < b.date; });
    // The range is widened on both sides so that the first and last lines can also pair with
    // entries dated slightly before or after them. Lines from 10 to 20 March with a window of 3
    // days would load 7 to 23 March.
    auto entries = repo.OpenEntries(box, core::AddDays(first->date, -bank::kDefaultWindowDays),
                                    core::AddDays(last->date, bank::kDefaultWindowDays));
    // Null tells the handler that the ledger could not be read. Failed rules do not stop the
    // proposal; they only leave plano_sugerido empty.
    if (!reconciled || !entries) return nullptr;
    std::vector<bank::StatementLine> open;
    // Lines already reconciled are kept out of the matching, so they cannot claim an entry that
    // another line needs.
    for (const auto& line : statement.lines)
        if (!reconciled->count(line.key)) open.push_back(line);
    std::vector<bank::LedgerEntry> ledger;
    for (const auto& e : *entries) ledger.push_back(e.entry);
    auto proposals = bank::MatchLines(open, ledger);

    // The pointers refer to elements of entries, which must not change while this map is in use.
    std::map<int64_t, const repository::ConciliacaoEntry*> byCode;
    for (const auto& e : *entries) byCode[e.entry.codigo] = &e;
    json lines = json::array(), named = json::object();
    size_t next = 0;
    for (const auto& line : statement.lines) {
        json j = {{"id", line.id},
                  {"data", core::IsoDay(line.date)},
                  {"valor", line.amount.ToStored()},
                  {"descricao", line.description},
                  {"documento", line.document},
                  {"fitid", line.fitid},
                  {"ja_conciliada", reconciled->count(line.key) > 0},
                  {"sugestao", nullptr},
                  {"empates", json::array()},
                  {"plano_sugerido", nullptr}};
        if (!j["ja_conciliada"].get<bool>()) {
            // Proposals follow the order of open, not of the statement, so next moves only on
            // lines not yet reconciled. With lines A, B, C and B reconciled, A takes proposals[0]
            // and C takes proposals[1].
            const bank::Proposal& p = proposals[next++];
            if (p.suggestion) j["sugestao"] = {{"codigofluxo", *p.suggestion}};
            j["empates"] = p.ties;
            std::vector<int64_t> shown = p.ties;
            if (p.suggestion) shown.push_back(*p.suggestion);
            // Keyed by code, so an entry named by several lines is sent once. The lookup relies on
            // the matcher returning only codes from the ledger it was given.
            for (int64_t code : shown) named[std::to_string(code)] = EntryJson(*byCode[code]);
            // A chart line serves to create a new entry, so it is suggested only when no existing
            // entry fits the line.
            if (!p.suggestion && p.ties.empty() && rules) {
                if (auto plano = bank::SuggestChartLine(line.description, *rules)) j["plano_sugerido"] = *plano;
            }
        }
        lines.push_back(std::move(j));
    }
    json out = {{"linhas", lines}, {"lancamentos", named}, {"saldo_final", nullptr}};
    if (statement.closingBalance) out["saldo_final"] = statement.closingBalance->ToStored();
    return out;
}

bool NamedOfx(const std::string& filename) { return core::EndsWithIgnoringAsciiCase(filename, ".ofx"); }

}  // namespace

// Runs from cheap checks to costly ones: method, body, box, file, then parsing. The statement is
// stored before the proposal is built, and the answer carries its token for the later
// confirmation.
void handleConciliacaoImportar(Server& s, Request& req, Response& res) {
    if (!req.IsPost()) return AnswerProblem(res, req, "bank_err_method", 405);
    // Tested before any field is read, so a broken upload is reported as such and not as a missing
    // box.
    if (req.bodyFailure.Failed()) return AnswerProblem(res, req, "bank_err_upload", 400, BodyFailureText(req));
    repository::ConciliacaoRepository repo(*s.Holder);
    const int64_t box = PositiveField(req.FormValue("codigocontas"));
    if (box == 0) return AnswerProblem(res, req, "bank_err_choose_box");
    // Must precede the CSV branch, which can save a column layout for this box.
    if (auto allowed = repo.CheckBox(box, req.user); !allowed) return AnswerFailure(res, req, allowed.error(), "box");
    const UploadedFile* file = req.File("arquivo");
    if (!file) return AnswerProblem(res, req, "bank_err_no_file");

    StatementUpload upload;
    std::string problem;
    if (!upload.Load(s, *file, problem))
        return AnswerProblem(res, req, problem, problem == "bank_err_too_big" ? 413 : 400,
                             std::to_string(kStatementMaxBytes / (1024 * 1024)));
    bank::StatementRead read;
    // Either sign is enough. A file named .ofx with odd content still goes to the OFX reader, so
    // the user gets that reader's problem and not a question about columns.
    if (bank::LooksLikeOfx(upload.Bytes()) || NamedOfx(file->filename)) {
        read = bank::ReadOfxFile(upload.Path());
    } else {
        auto layout = CsvLayoutFor(repo, box, req);
        if (!layout || !layout->Complete()) {
            // A trial read with an empty layout, made only to detect an encoding problem, which no
            // choice of columns would cure.
            if (bank::ReadCsvStatement(upload.Bytes(), {}).problem.key == "bank_err_encoding")
                return AnswerProblem(res, req, "bank_err_encoding");
            // Status 200 despite success being false: this is a question to the user, not a failed
            // request.
            return WriteJson(res, ColumnsQuestion(req, upload.Bytes()), 200);
        }
        read = bank::ReadCsvStatement(upload.Bytes(), *layout);
    }
    if (!read.statement) return AnswerProblem(res, req, read.problem.key, 400, read.problem.detail);
    auto token = repo.SaveUpload(box, req.user, *read.statement);
    if (!token) return AnswerFailure(res, req, token.error(), "conciliação: guardar extrato");
    json body = Proposal(repo, box, *read.statement);
    if (body.is_null()) return AnswerFailure(res, req, Error(ErrorCode::Storage, "leitura do razão"), "conciliação");
    // handleConciliacaoConfirmar reads this token back from the field of the same name, which ties
    // the choices to this reading of the statement.
    body["extrato"] = *token;
    AnswerOk(res, std::move(body));
}

}  // namespace orlix::server
