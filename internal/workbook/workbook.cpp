/*
 * Implements the public Workbook on top of the package, workbook-part and cell helpers. Opening
 * unpacks the bytes into a Package and checks the main parts; a change then validates its
 * arguments, passes through BeginChange and edits the parsed XML, and saving turns the package
 * back into a zip. Impl holds the shared state: the package, the path of its workbook part,
 * whether a change has begun, and a lazily read string table. Calls that report errors run inside
 * Guarded and most lookups inside GuardedOr, so exceptions from lower layers become errors or
 * fallback values.
 */
#include "internal/workbook/workbook.h"

#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "internal/workbook/cell_ref.h"
#include "internal/workbook/empty_workbook.h"
#include "internal/workbook/package.h"
#include "internal/workbook/recalc.h"
#include "internal/workbook/shared_strings.h"
#include "internal/workbook/sheet_cells.h"
#include "internal/workbook/workbook_xml.h"
#include "internal/workbook/zip_io.h"

namespace orlix::xlsx {

namespace {

// Nothing may escape the module as an exception (allocation failures of the
// XML and string layers are the ones that could).
template <class F>
auto Guarded(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const std::exception& e) {
        return orlix::Error(std::string("erro ao processar xlsx: ") + e.what());
    }
}

// For calls that have no way to report an error. The caller sees the fallback and cannot tell a
// failure from a plain "not there".
template <class T, class F>
T GuardedOr(T fallback, F&& body) {
    try {
        return body();
    } catch (const std::exception&) {
        return fallback;
    }
}

// The system's own wording, first letter in lower case to read as a clause.
orlix::Error FileError(std::string_view operation, const std::string& path, int errnum) {
    std::string reason = std::strerror(errnum);
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return orlix::Error(std::string(operation) + " " + path + ": " + reason);
}

orlix::Expected<std::string> ReadWholeFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return FileError("open", path, errno);
    std::string bytes;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.append(chunk, got);
        // Tested after each chunk, so memory goes past the limit by at most one chunk of 65536
        // bytes, whatever size the file claims to have. A file of exactly kMaxFileBytes is
        // accepted.
        if (bytes.size() > kMaxFileBytes) {
            std::fclose(file);
            return orlix::Error(orlix::ErrorCode::Refused, std::string(detail::kTooLargePrefix) + ": " + path);
        }
    }
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart. errno
    // is saved before fclose can overwrite it.
    int failed = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (failed) return FileError("read", path, failed);
    return bytes;
}

// A symbolic link at the target is refused rather than followed: workbooks
// are written into shared output folders, and a link planted there must not
// make us overwrite a file elsewhere.
std::FILE* CreateForWriting(const std::string& path) {
#ifdef _WIN32
    return std::fopen(path.c_str(), "wb");
#else
    // O_NOFOLLOW makes open fail when the path itself names a symbolic link, and the caller
    // reports the errno. An existing regular file is emptied here, so the content to write must be
    // ready by now.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    // fdopen takes over the descriptor only when it succeeds; otherwise it would stay open.
    if (!file) ::close(fd);
    return file;
#endif
}

orlix::Status WriteWholeFile(const std::string& path, std::string_view bytes) {
    std::FILE* file = CreateForWriting(path);
    if (!file) return FileError("create", path, errno);
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose below may change errno, so the reason for a short write is kept first.
    int write_errno = errno;
    // fwrite may only have filled the buffer. Errors such as a full disk can first show when
    // fclose flushes it, so its result counts as part of the write.
    bool closed = std::fclose(file) == 0;
    if (!written || !closed) return FileError("write", path, written ? errno : write_errno);
    return orlix::Ok();
}

orlix::Error SheetNotFound(std::string_view name) {
    return orlix::Error("planilha não encontrada: \"" + std::string(name) + "\"");
}

}  // namespace

// OpenBytes and NewEmpty fill this struct by position, so the order of the fields is part of the
// contract.
struct Workbook::Impl {
    detail::Package package;
    std::string workbook_part;
    // Goes from false to true once and is never reset, not even by saving.
    bool changed = false;
    // Read on first use and then kept. That holds because text is written inline, so the table
    // does not change while the workbook is open.
    mutable std::optional<std::vector<std::string>> shared_strings;

    // Lists the sheets afresh on each call, so names are current after an add or a rename. The
    // entries hold nodes of the package's own document, and an edit through them changes the
    // workbook.
    orlix::Expected<std::vector<detail::SheetEntry>> Sheets() const {
        return detail::ListSheets(package, workbook_part);
    }

    orlix::Expected<detail::SheetEntry> Sheet(std::string_view name) const {
        auto sheets = TRY(Sheets());
        auto found = detail::FindSheet(sheets, name);
        if (!found) return SheetNotFound(name);
        return *found;
    }

    orlix::Expected<std::string> WorksheetPart(std::string_view name) const {
        auto sheet = TRY(Sheet(name));
        return detail::WorksheetPartOf(package, workbook_part, sheet);
    }

    const std::vector<std::string>& SharedStrings() const {
        // A damaged table only costs the text of string cells when reading back.
        if (!shared_strings)
            shared_strings = detail::ReadSharedStrings(package, workbook_part).value_or(std::vector<std::string>{});
        return *shared_strings;
    }

    // The first change of an opened workbook makes its formulas stale.
    orlix::Status BeginChange() {
        // Set only after the preparation succeeded, so a failed attempt is repeated at the next
        // change.
        if (changed) return orlix::Ok();
        TRY(detail::PrepareForRecalculation(package, workbook_part));
        changed = true;
        return orlix::Ok();
    }

    // The common path of SetText and SetNumber. Everything that can reject the call comes before
    // BeginChange, so a bad reference, an unknown sheet or a protected formula leaves the workbook
    // and its cached results as they were.
    template <class Write>
    orlix::Status SetCell(std::string_view sheet, std::string_view a1ref, Write&& write) {
        CellRef ref = TRY(ParseCellRef(a1ref));
        std::string part = TRY(WorksheetPart(sheet));
        // The pointer is used again after BeginChange, so the preparation there must leave already
        // parsed documents in place.
        pugi::xml_document* doc = TRY(package.Xml(part));
        if (detail::HoldsSpanningFormula(detail::FindCell(*doc, ref)))
            return orlix::Error("a célula " + FormatCellRef(ref) + " da planilha \"" + std::string(sheet) +
                                "\" contém a fórmula compartilhada de um intervalo e não pode ser substituída");
        TRY(BeginChange());
        write(detail::CellForWriting(*doc, ref));
        package.MarkChanged(part);
        return orlix::Ok();
    }

    // Two levels of absence: nullopt means that the reference, sheet or part could not be
    // resolved, while a null node inside the optional means that the sheet has no such cell.
    std::optional<pugi::xml_node> FindCell(std::string_view sheet, std::string_view a1ref) const {
        auto ref = ParseCellRef(a1ref);
        if (!ref) return std::nullopt;
        auto part = WorksheetPart(sheet);
        if (!part) return std::nullopt;
        auto doc = package.Xml(*part);
        if (!doc) return std::nullopt;
        return detail::FindCell(**doc, *ref);
    }
};

bool IsTooLarge(const orlix::Error& error) {
    return error.Is(orlix::ErrorCode::Refused);
}

Workbook::Workbook(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defined here because unique_ptr needs the complete Impl to
// delete it, and the header only declares it. A moved-from Workbook has no Impl and may only be
// assigned to or destroyed.
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

orlix::Expected<Workbook> Workbook::OpenFile(const std::string& path) {
    return Guarded([&]() -> orlix::Expected<Workbook> {
        std::string bytes = TRY(ReadWholeFile(path));
        return OpenBytes(std::move(bytes));
    });
}

orlix::Expected<Workbook> Workbook::OpenBytes(std::string bytes) {
    return Guarded([&]() -> orlix::Expected<Workbook> {
        auto impl = std::make_unique<Impl>(Impl{TRY(detail::Package::FromZip(bytes)), "", false, std::nullopt});
        impl->workbook_part = TRY(detail::FindWorkbookPart(impl->package));
        // Parsed now so that a damaged file fails here rather than at the first change.
        TRY(impl->package.Xml(detail::kContentTypesPart));
        // The list itself is thrown away; the call is there for its error.
        TRY(impl->Sheets());
        return Workbook(std::move(impl));
    });
}

// The changed flag starts out false here as well, so the first AddSheet prepares the package just
// as it does for an opened file.
Workbook Workbook::NewEmpty() {
    auto impl = std::make_unique<Impl>(
        Impl{detail::Package::FromParts(detail::EmptyWorkbookParts()), detail::kEmptyWorkbookPart, false, std::nullopt});
    return Workbook(std::move(impl));
}

std::vector<std::string> Workbook::SheetNames() const {
    return GuardedOr<std::vector<std::string>>({}, [&] {
        std::vector<std::string> names;
        auto sheets = impl_->Sheets();
        if (!sheets) return names;
        for (const detail::SheetEntry& sheet : *sheets) names.push_back(sheet.name);
        return names;
    });
}

bool Workbook::HasSheet(std::string_view name) const {
    return GuardedOr(false, [&] { return impl_->Sheet(name).has_value(); });
}

orlix::Status Workbook::AddSheet(std::string_view name) {
    return Guarded([&]() -> orlix::Status {
        auto sheets = TRY(impl_->Sheets());
        // The name is checked before BeginChange, so a rejected one does not mark the workbook as
        // changed. AppendWorksheet does not check it again.
        TRY(detail::CheckNewSheetName(sheets, name));
        TRY(impl_->BeginChange());
        return detail::AppendWorksheet(impl_->package, impl_->workbook_part, name);
    });
}

orlix::Status Workbook::RenameSheet(std::string_view from, std::string_view to) {
    return Guarded([&]() -> orlix::Status {
        auto sheets = TRY(impl_->Sheets());
        auto sheet = detail::FindSheet(sheets, from);
        if (!sheet) return SheetNotFound(from);
        // Passes the stored name and not `from`, which may differ in case, because the check
        // exempts the renamed sheet by exact comparison. This lets "data" be renamed to "Data"
        // without clashing with itself.
        TRY(detail::CheckNewSheetName(sheets, to, sheet->name));
        TRY(impl_->BeginChange());
        // Only the visible name changes. The sheet keeps its id and relationship, so it still
        // leads to the same worksheet part.
        sheet->node.attribute("name").set_value(std::string(to).c_str());
        impl_->package.MarkChanged(impl_->workbook_part);
        return orlix::Ok();
    });
}

orlix::Status Workbook::SetText(std::string_view sheet, std::string_view a1ref, std::string_view text) {
    return Guarded([&] {
        return impl_->SetCell(sheet, a1ref, [&](pugi::xml_node cell) { detail::WriteInlineText(cell, text); });
    });
}

orlix::Status Workbook::SetNumber(std::string_view sheet, std::string_view a1ref, double value) {
    return Guarded([&]() -> orlix::Status {
        // The file format has no representation for these.
        if (!std::isfinite(value))
            return orlix::Error("valor numérico inválido para a célula " + std::string(a1ref));
        return impl_->SetCell(sheet, a1ref, [&](pugi::xml_node cell) { detail::WriteNumber(cell, value); });
    });
}

std::optional<std::string> Workbook::CellValue(std::string_view sheet, std::string_view a1ref) const {
    return GuardedOr<std::optional<std::string>>(std::nullopt, [&]() -> std::optional<std::string> {
        auto cell = impl_->FindCell(sheet, a1ref);
        if (!cell) return std::nullopt;
        // The string table is loaded whatever the cell's type is, but only the first lookup pays
        // for parsing it.
        return detail::ReadCellValue(*cell, impl_->SharedStrings());
    });
}

std::optional<std::string> Workbook::CellFormula(std::string_view sheet, std::string_view a1ref) const {
    return GuardedOr<std::optional<std::string>>(std::nullopt, [&]() -> std::optional<std::string> {
        auto cell = impl_->FindCell(sheet, a1ref);
        if (!cell) return std::nullopt;
        return detail::ReadCellFormula(*cell);
    });
}

orlix::Expected<std::string> Workbook::SaveBytes() const {
    return Guarded([&]() -> orlix::Expected<std::string> {
        auto sheets = TRY(impl_->Sheets());
        if (sheets.empty()) return orlix::Error("a pasta de trabalho não tem planilhas");
        return impl_->package.ToZip();
    });
}

orlix::Status Workbook::SaveFile(const std::string& path) const {
    return Guarded([&]() -> orlix::Status {
        // The whole zip is built in memory before the target is opened, so an error while building
        // it leaves an existing file untouched.
        std::string bytes = TRY(SaveBytes());
        return WriteWholeFile(path, bytes);
    });
}

}  // namespace orlix::xlsx
