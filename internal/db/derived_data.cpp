/*
 * Puts the summaries and the search index behind one trigger test and one rebuild.
 */
#include "internal/db/derived_data.h"

#include <algorithm>

#include "internal/db/fluxo_summary.h"
#include "internal/db/search_index.h"

namespace orlix::db {

bool KeepsDerivedData(std::string_view trigger) {
    const auto summary = SummaryTriggers();
    return std::find(summary.begin(), summary.end(), trigger) != summary.end() || IsSearchIndexTrigger(trigger);
}

Status RebuildDerivedData(Connection& conn) {
    // A failure here returns at once, before the search index is touched.
    TRY(RebuildSummaries(conn));
    return RebuildSearchIndex(conn);
}

}  // namespace orlix::db
