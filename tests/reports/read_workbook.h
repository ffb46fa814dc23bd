#pragma once
// A produced workbook's sheets and cells as JSON, read back by
// read_xlsx.py (an independent reader, so the tests do not check the
// writer with itself). Null JSON when the file cannot be read.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

#ifndef READ_XLSX_SCRIPT
#error "READ_XLSX_SCRIPT must name tests/reports/read_xlsx.py"
#endif

namespace orlix::reporttest {

inline nlohmann::json ReadWorkbook(const std::string& path) {
    std::string cmd = "/usr/bin/python3 '" + std::string(READ_XLSX_SCRIPT) + "' '" + path + "'";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (pclose(p) != 0) return {};
    return nlohmann::json::parse(out, nullptr, false);
}

}  // namespace orlix::reporttest
