#pragma once
// A definition run once and rendered: the HTML page and the CSV file as
// text produced a chunk at a time (so a report of any size costs the same
// memory), the workbook written to a file.
#include <memory>
#include <string>

#include "internal/reports/definition.h"

namespace orlix::reports {

// Text written while the rows are read: the head, the table as rows arrive,
// then the foot. When the rows stop on an error, the failure writer may end
// the text visibly (true) or ask for the answer to be cut (false).
class TextStream {
public:
    using MakeHandler = std::unique_ptr<RowHandler> (*)(const Definition&, const std::string& lang, std::string& out);
    using FailureWriter = bool (*)(const std::string& lang, const Error& why, std::string& out);

    TextStream(const Definition& def, std::string lang, std::unique_ptr<RowSource> rows, MakeHandler make,
               std::string head, std::string foot, FailureWriter onFailure);

    enum class Step { More, Done, Cut };
    // Fills Chunk() with the next part of the text.
    Step Next();
    const std::string& Chunk() const { return chunk_; }

private:
    std::string lang_;
    std::unique_ptr<RowSource> rows_;
    std::string chunk_;  // declared before the handler, which writes into it
    std::unique_ptr<RowHandler> handler_;
    std::string head_, foot_;
    FailureWriter onFailure_;
    ReportRow row_;
    bool started_ = false;
};

// The HTML table of the definition, appended to out.
std::unique_ptr<RowHandler> HtmlTableOf(const Definition& def, const std::string& lang, std::string& out);
// After a table whose rows stopped: a visible error line under it.
bool WriteHtmlFailure(const std::string& lang, const Error& why, std::string& out);

// The CSV records of the definition (its grid from the heads on), appended
// to out; CsvHead is the text before them.
std::unique_ptr<RowHandler> CsvRecordsOf(const Definition& def, const std::string& lang, std::string& out);
std::string CsvHead();
// Part of a CSV file looks whole to a spreadsheet: such an answer is cut.
bool CutCsv(const std::string& lang, const Error& why, std::string& out);

// The workbook of the definition at path: the title, author and filter rows,
// then its grid. A failure of the rows fails it (the caller discards the
// file: part of the rows under complete-looking totals is not the report).
Status WriteWorkbook(const std::string& path, const Definition& def, const std::string& lang,
                     const models::FiltrosFluxo& filtros, RowSource& rows);

}  // namespace orlix::reports
