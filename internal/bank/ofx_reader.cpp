#include "internal/bank/ofx_reader.h"

#include <libofx/libofx.h>

#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>

#include "internal/bank/text_encoding.h"
#include "internal/core/ascii.h"

namespace orlix::bank {
namespace {

// libofx keeps its settings in globals and is not safe to run twice at once.
std::mutex& LibraryMutex() {
    static std::mutex mu;
    return mu;
}

// Its messages would go to the console of a desktop program; a failure is
// reported by what the callbacks did or did not receive.
void SilenceLibrary() {
    for (int* flag :
         {&ofx_PARSER_msg, &ofx_DEBUG_msg, &ofx_DEBUG1_msg, &ofx_DEBUG2_msg, &ofx_DEBUG3_msg, &ofx_DEBUG4_msg,
          &ofx_DEBUG5_msg, &ofx_STATUS_msg, &ofx_INFO_msg, &ofx_WARNING_msg, &ofx_ERROR_msg, &ofx_show_position})
        *flag = 0;
}

bool Contains(std::string_view text, std::string_view what) {
    return core::AsciiLowered(text).find(core::AsciiLowered(what)) != std::string::npos;
}

// The library gives the posting time as an instant; the bank meant a day in
// its own zone, which for the businesses using this is the local one.
core::Day LocalDay(time_t at) {
    std::tm tm{};
    localtime_r(&at, &tm);
    return core::Day{std::chrono::year{tm.tm_year + 1900}, std::chrono::month{static_cast<unsigned>(tm.tm_mon + 1)},
                     std::chrono::day{static_cast<unsigned>(tm.tm_mday)}};
}

std::string Field(bool valid, const char* text) { return valid ? AsUtf8(core::TrimAsciiSpace(text)) : ""; }

struct Collected {
    Statement statement;
    int incomplete = 0;  // transactions without an amount or a date
};

int OnTransaction(const OfxTransactionData data, void* out) {
    auto* collected = static_cast<Collected*>(out);
    if (!data.amount_valid || !data.date_posted_valid) {
        ++collected->incomplete;
        return 0;
    }
    StatementLine line;
    line.date = LocalDay(data.date_posted);
    line.amount = core::Money::FromStored(data.amount);
    std::string name = Field(data.name_valid, data.name);
    std::string memo = Field(data.memo_valid, data.memo);
    line.description = name.empty() ? memo : memo.empty() || memo == name ? name : name + " " + memo;
    line.document = Field(data.check_number_valid, data.check_number);
    if (line.document.empty()) line.document = Field(data.reference_number_valid, data.reference_number);
    line.fitid = Field(data.fi_id_valid, data.fi_id);
    collected->statement.lines.push_back(std::move(line));
    return 0;
}

int OnStatement(const OfxStatementData data, void* out) {
    auto* collected = static_cast<Collected*>(out);
    if (data.ledger_balance_valid) collected->statement.closingBalance = core::Money::FromStored(data.ledger_balance);
    return 0;
}

}  // namespace

bool LooksLikeOfx(std::string_view bytes) {
    std::string_view head = bytes.substr(0, 4096);
    return Contains(head, "OFXHEADER") || Contains(head, "<OFX>");
}

StatementRead ReadOfxFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Problem("bank_err_unreadable");
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string bytes = buffer.str();
    if (LooksBinary(bytes)) return Problem("bank_err_encoding");
    if (!LooksLikeOfx(bytes)) return Problem("bank_err_not_ofx");
    // A download cut short still parses up to where it stopped; only the
    // closing tag tells that every line arrived.
    if (!Contains(bytes.substr(bytes.size() > 512 ? bytes.size() - 512 : 0), "</OFX>"))
        return Problem("bank_err_truncated");

    Collected collected;
    {
        std::lock_guard lock(LibraryMutex());
        SilenceLibrary();
        LibofxContextPtr context = libofx_get_new_context();
        ofx_set_transaction_cb(context, OnTransaction, &collected);
        ofx_set_statement_cb(context, OnStatement, &collected);
        (void)libofx_proc_file(context, path.c_str(), AUTODETECT);  // its result says nothing the callbacks do not
        libofx_free_context(context);
    }
    if (collected.incomplete > 0) return Problem("bank_err_incomplete_line", std::to_string(collected.incomplete));
    if (collected.statement.lines.empty()) return Problem("bank_err_no_lines");
    NumberLines(collected.statement);
    return {std::move(collected.statement), {}};
}

}  // namespace orlix::bank
