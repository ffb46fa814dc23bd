#include "internal/import/import_csv.h"

#include <cerrno>
#include <cstring>

namespace orlix::importer {
namespace {

constexpr size_t kChunkBytes = 1 << 20;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsLeadingSpace(char c, char separator) {
    return c != separator && (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r');
}

// The field slot to write into, reusing the string a previous record left.
std::string& Slot(std::vector<std::string>& fields, size_t index) {
    if (index == fields.size()) fields.emplace_back();
    fields[index].clear();
    return fields[index];
}

}  // namespace

char ChooseSeparator(std::string_view firstLine) {
    firstLine = firstLine.substr(0, firstLine.find('\n'));
    size_t semicolons = 0, commas = 0, tabs = 0;
    for (char c : firstLine) {
        semicolons += c == ';';
        commas += c == ',';
        tabs += c == '\t';
    }
    if (semicolons > commas) return ';';
    if (tabs > commas) return '\t';
    return ',';
}

Expected<std::unique_ptr<CsvReader>> CsvReader::OpenFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Error(path + ": " + std::strerror(errno));
    std::unique_ptr<CsvReader> reader(new CsvReader());
    reader->file_ = f;
    TRY(reader->Fill());
    // Spreadsheet programs start a UTF-8 export with a byte-order mark; kept,
    // it would become part of the first column's name and that column would
    // silently not be recognised.
    if (reader->buffer_.starts_with(kUtf8Bom)) reader->bufferPos_ = kUtf8Bom.size();
    // The first line may be longer than one chunk.
    while (reader->buffer_.find('\n') == std::string::npos && !reader->eof_) TRY(reader->Fill());
    reader->separator_ = ChooseSeparator(std::string_view(reader->buffer_).substr(reader->bufferPos_));
    return reader;
}

std::unique_ptr<CsvReader> CsvReader::FromText(std::string text, char separator) {
    std::unique_ptr<CsvReader> reader(new CsvReader());
    reader->buffer_ = std::move(text);
    reader->eof_ = true;
    reader->separator_ = separator;
    return reader;
}

CsvReader::~CsvReader() {
    if (file_) std::fclose(file_);
}

// Appends the next chunk of the file to the unconsumed bytes.
Expected<bool> CsvReader::Fill() {
    if (eof_) return false;
    buffer_.erase(0, bufferPos_);
    bufferPos_ = 0;
    size_t had = buffer_.size();
    buffer_.resize(had + kChunkBytes);
    size_t got = std::fread(buffer_.data() + had, 1, kChunkBytes, file_);
    buffer_.resize(had + got);
    if (got < kChunkBytes) {
        if (std::ferror(file_)) {
            ioFailed_ = true;
            return Error(std::strerror(errno ? errno : EIO));
        }
        eof_ = true;
    }
    return got > 0;
}

Expected<bool> CsvReader::ReadLine() {
    size_t nl;
    while ((nl = buffer_.find('\n', bufferPos_)) == std::string::npos && !eof_) TRY(Fill());
    if (bufferPos_ >= buffer_.size()) return false;
    size_t end = nl == std::string::npos ? buffer_.size() : nl;
    size_t next = nl == std::string::npos ? end : nl + 1;
    lineEnd_ = nl == std::string::npos ? "" : "\n";
    if (end > bufferPos_ && buffer_[end - 1] == '\r') {
        --end;  // a CR before the LF, or ending the text, is part of the line end
        if (nl != std::string::npos) lineEnd_ = "\r\n";
    }
    line_.assign(buffer_, bufferPos_, end - bufferPos_);
    bufferPos_ = next;
    ++lineNumber_;
    return true;
}

Expected<bool> CsvReader::Next(std::vector<std::string>& fields) {
    do {
        if (!TRY(ReadLine())) return false;
    } while (line_.empty() && !lineEnd_.empty());
    size_t recordLine = lineNumber_;
    size_t count = 0;
    size_t pos = 0;
    for (bool more = true; more;) {
        while (pos < line_.size() && IsLeadingSpace(line_[pos], separator_)) ++pos;
        std::string& field = Slot(fields, count++);
        if (pos < line_.size() && line_[pos] == '"') {
            ++pos;
            for (;;) {
                size_t quote = line_.find('"', pos);
                if (quote == std::string::npos) {
                    // The quoted field goes on in the next line (or ends with the text).
                    field.append(line_, pos);
                    field.append(lineEnd_);
                    if (lineEnd_.empty() || !TRY(ReadLine())) {
                        more = false;
                        break;
                    }
                    pos = 0;
                    continue;
                }
                field.append(line_, pos, quote - pos);
                pos = quote + 1;
                if (pos < line_.size() && line_[pos] == '"') {
                    field += '"';
                    ++pos;
                } else if (pos < line_.size() && line_[pos] == separator_) {
                    ++pos;
                    break;
                } else if (pos == line_.size()) {
                    more = false;
                    break;
                } else {
                    field += '"';  // a stray quote inside the field is kept
                }
            }
        } else {
            size_t sep = line_.find(separator_, pos);
            if (sep == std::string::npos) {
                field.append(line_, pos);
                more = false;
            } else {
                field.append(line_, pos, sep - pos);
                pos = sep + 1;
            }
        }
    }
    fields.resize(count);
    if (width_ == 0) width_ = count;
    if (count != width_)
        return Error("registro na linha " + std::to_string(recordLine) + ": número errado de campos");
    return true;
}

}  // namespace orlix::importer
