/*
 * Recognises date columns by exact, case-sensitive type name and rewrites their stored text by
 * parsing it first.
 */
#include "internal/db/date_text.h"

#include <cstring>

#include "internal/core/date.h"

namespace orlix::db {

bool IsDateDeclType(const char* t) {
    // strcmp cannot take null, so that is ruled out first.
    return t && (std::strcmp(t, "DATE") == 0 || std::strcmp(t, "DATETIME") == 0 ||
                 std::strcmp(t, "TIMESTAMP") == 0);
}

std::optional<std::string> StoredDateToRFC3339(std::string_view text) {
    auto at = core::ParseStoredDateTime(text);
    if (!at) return std::nullopt;
    return core::RFC3339(*at);
}

}  // namespace orlix::db
