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

// How much an archive may unpack to. The whole workbook is held in memory,
// and a few kilobytes of deflated zeros can claim gigabytes: every entry is
// counted as it inflates (the sizes the archive declares are not trusted)
// and reading stops at the first limit passed.
struct ZipLimits {
    size_t entryBytes = size_t{64} << 20;   // one part, inflated
    size_t totalBytes = size_t{256} << 20;  // all parts together
    // Inflated size over stored size, checked once an entry passes
    // ratioFloor bytes (small, very regular parts compress that well).
    size_t ratio = 200;
    size_t ratioFloor = size_t{1} << 20;
};

// The message every refusal of the limits starts with.
inline constexpr std::string_view kTooLargePrefix = "arquivo xlsx grande demais";

// Every file entry in archive order; folder entries are dropped.
orlix::Expected<std::vector<ZipEntry>> ReadZip(std::string_view bytes, const ZipLimits& limits = {});

struct ZipEntryView {
    std::string_view name;
    std::string_view data;
};

// A deflated archive of the entries, in the given order.
orlix::Expected<std::string> WriteZip(const std::vector<ZipEntryView>& entries);

}  // namespace orlix::xlsx::detail
