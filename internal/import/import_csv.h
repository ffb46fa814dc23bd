#pragma once
// Reading CSV text the way the legacy exports need it: a chosen separator,
// fields in double quotes that may span lines, lenient quotes (a stray quote
// is taken literally), white space at the start of a field dropped, LF or
// CRLF line ends, empty lines skipped, and every record as wide as the first.
// Records are read one at a time, so a file is never held whole.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"

namespace orlix::importer {

// The semicolon when the first line holds more semicolons than commas, else
// the tab when it holds more tabs than commas, else the comma.
char ChooseSeparator(std::string_view firstLine);

class CsvReader {
public:
    // The file's first line chooses the separator. Fails when the file
    // cannot be opened.
    static Expected<std::unique_ptr<CsvReader>> OpenFile(const std::string& path);
    // Text already in memory (kept by the reader), with a given separator.
    static std::unique_ptr<CsvReader> FromText(std::string text, char separator);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    char Separator() const { return separator_; }

    // The next record into `fields`; false at the end of the text. Errors
    // name the line ("registro na linha 4: número errado de campos"); after
    // one, IoFailed() tells a failed read from malformed text.
    Expected<bool> Next(std::vector<std::string>& fields);
    bool IoFailed() const { return ioFailed_; }

private:
    CsvReader() = default;
    // The next physical line without its end, and the end itself ("\n",
    // "\r\n" or "" at the end of the text). False when nothing is left.
    Expected<bool> ReadLine();
    Expected<bool> Fill();

    std::FILE* file_ = nullptr;
    std::string buffer_;   // bytes read but not consumed (or the whole text)
    size_t bufferPos_ = 0;
    bool eof_ = false;
    std::string line_;
    std::string_view lineEnd_;
    char separator_ = ',';
    size_t lineNumber_ = 0;
    size_t width_ = 0;  // fields of the first record
    bool ioFailed_ = false;
};

}  // namespace orlix::importer
