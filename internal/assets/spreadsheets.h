#pragma once
// The built-in workbook templates (programacao.xlsx, programacao_2.xlsx,
// programacao_4.xlsx): copied into the data directory at start-up, where users
// may adapt them, and served from the binary when a programme names one that
// the data directory lacks.
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"

namespace orlix::assets {

// Makes the folder ("." when empty) and copies in every built-in template
// that has no file of its name there yet. Existing files are never replaced;
// a template that cannot be copied is skipped.
orlix::Status EnsureSpreadsheets(const std::string& folder);

// The bytes of the built-in template whose name equals the last element of
// `name`, compared without regard to case; otherwise the error
// "open <name>: no such file or directory".
orlix::Expected<std::string> OpenSpreadsheetReader(std::string_view name);

// The built-in template names, sorted.
std::vector<std::string> BuiltInSpreadsheetNames();

}  // namespace orlix::assets
