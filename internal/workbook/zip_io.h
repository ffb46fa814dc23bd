#pragma once
// The zip container of a workbook, read and written wholly in memory.
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"

namespace orlix::xlsx::detail {

struct ZipEntry {
    std::string name;
    std::string data;
};

// Every file entry in archive order; folder entries are dropped.
orlix::Expected<std::vector<ZipEntry>> ReadZip(std::string_view bytes);

struct ZipEntryView {
    std::string_view name;
    std::string_view data;
};

// A deflated archive of the entries, in the given order.
orlix::Expected<std::string> WriteZip(const std::vector<ZipEntryView>& entries);

}  // namespace orlix::xlsx::detail
