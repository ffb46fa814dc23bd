// Feeds arbitrary bytes to the CSV reader, with the separator its first line
// chooses. Besides memory errors it checks what every record must look like.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "internal/import/import_csv.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto reader = orlix::importer::CsvReader::FromText(text, orlix::importer::ChooseSeparator(text));
    std::vector<std::string> fields;
    size_t width = 0, bytes = 0;
    for (;;) {
        auto more = reader->Next(fields);
        if (!more) {
            // Only a ragged record fails text already in memory.
            Check(!reader->IoFailed() && more.error().message.find("número errado de campos") != std::string::npos);
            break;
        }
        if (!*more) break;
        Check(!fields.empty());
        if (width == 0) width = fields.size();
        Check(fields.size() == width);  // every record as wide as the first
        for (const auto& f : fields) bytes += f.size();
        // Reading only ever drops separators, quotes and white space; the
        // one thing it adds is a quote kept from a stray one.
        Check(bytes <= size);
    }
    return 0;
}
