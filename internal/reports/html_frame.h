#pragma once
// The frame every HTML report shares (texts are UTF-8, values HTML-escaped).
#include <string>

#include "internal/models/records.h"

namespace orlix::reports {

// A one-line description of the active filters, or the "all" text.
std::string FiltersDescription(const std::string& lang, const models::FiltrosFluxo& f);
// From the document start to the filter bar.
std::string PageHead(const std::string& title, const std::string& lang, const std::string& filtersDesc);
// The form-encoded query (keys sorted) that asks for the same report again.
std::string ReportQueryString(const std::string& kind, const models::FiltrosFluxo& f);
// The close, Excel and help scripts, closing the document.
std::string PageFoot(const std::string& lang, const std::string& kind, const models::FiltrosFluxo& f);

}  // namespace orlix::reports
