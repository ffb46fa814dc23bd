#pragma once
// The hostile values every form field and query parameter receives, and the
// one definition of "shown unescaped" the pages are checked against.
#include <string>
#include <vector>

namespace orlix::testing {

struct HostileValue {
    std::string name;  // for test traces
    std::string text;  // what is sent
};

// Markup breakouts, script and string breakouts, SQL text, LIKE wildcards,
// 100 KB of text, broken UTF-8, NUL bytes, template syntax, quotes and a
// header-splitting line break.
const std::vector<HostileValue>& HostileValues();

// Where a page shows a hostile value without the escaping its context needs.
// Empty when the page is clean. `body` is an HTML answer.
std::vector<std::string> UnescapedFindings(const std::string& body);

// Database failure texts that reached the visible part of a page (outside
// its scripts), one entry per kind found.
std::vector<std::string> DatabaseErrorTexts(const std::string& body);

// The element contents of the page's script elements, and everything else.
struct SplitPage {
    std::vector<std::string> scripts;
    std::string markup;
};
SplitPage SplitScripts(const std::string& body);

// Whether JavaScript code contains `needle` outside string literals and
// comments (i.e. a value broke out of the string it was written into).
bool InJsCode(const std::string& code, const std::string& needle);

// Entities of HTML attribute text decoded (&lt; &#39; &#x27; ...).
std::string HtmlDecode(const std::string& text);

}  // namespace orlix::testing
