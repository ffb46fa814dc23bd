#pragma once
// The rows of a report page's table as text, so a test can compare a whole
// report with a short list: "[class] cell | cell | ...", tags removed,
// entities decoded, the class part only for rows that have one.
#include <string>
#include <vector>

namespace orlix::reporttest {

inline std::string DecodeEntities(const std::string& s) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&#34;", "\""}, {"&quot;", "\""}, {"&#39;", "'"}, {"&#43;", "+"}, {"&amp;", "&"}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool matched = false;
        if (s[i] == '&')
            for (const auto& [from, to] : kEntities)
                if (s.compare(i, std::char_traits<char>::length(from), from) == 0) {
                    out += to;
                    i += std::char_traits<char>::length(from);
                    matched = true;
                    break;
                }
        if (!matched) out += s[i++];
    }
    return out;
}

inline std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \n\t"), e = s.find_last_not_of(" \n\t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The text of the cells in one <tr>...</tr>.
inline std::string RowText(const std::string& inner) {
    std::vector<std::string> cells;
    std::string text;
    bool inCell = false;
    for (size_t i = 0; i < inner.size();) {
        if (inner[i] == '<') {
            size_t close = inner.find('>', i);
            std::string tag = inner.substr(i, close - i + 1);
            if (tag.rfind("<td", 0) == 0 || tag.rfind("<th", 0) == 0) {
                if (inCell) cells.push_back(Trim(DecodeEntities(text)));
                text.clear();
                inCell = true;
            }
            i = close + 1;
        } else {
            text += inner[i++];
        }
    }
    if (inCell) cells.push_back(Trim(DecodeEntities(text)));
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) out += (i ? " | " : "") + cells[i];
    return out;
}

inline std::vector<std::string> TableRows(const std::string& html) {
    std::vector<std::string> rows;
    for (size_t pos = html.find("<tr"); pos != std::string::npos; pos = html.find("<tr", pos)) {
        size_t open = html.find('>', pos);
        size_t end = html.find("</tr>", open);
        std::string tag = html.substr(pos, open - pos + 1);
        std::string prefix;
        if (auto c = tag.find("class=\""); c != std::string::npos)
            prefix = "[" + tag.substr(c + 7, tag.find('"', c + 7) - c - 7) + "] ";
        rows.push_back(prefix + RowText(html.substr(open + 1, end - open - 1)));
        pos = end;
    }
    return rows;
}

// The query string the page's Excel export sends, read from the attribute
// that hands it to the page's script (data-query="...").
inline std::string ReportQuery(const std::string& html) {
    const std::string marker = "data-query=\"";
    auto start = html.find(marker);
    if (start == std::string::npos) return {};
    start += marker.size();
    return DecodeEntities(html.substr(start, html.find('"', start) - start));
}

}  // namespace orlix::reporttest
