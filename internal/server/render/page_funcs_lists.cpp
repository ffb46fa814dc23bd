// Membership tests and code lists of the page templates.
#include <charconv>
#include <functional>
#include <string>

#include "internal/server/render/page_funcs.h"
#include "internal/server/render/page_funcs_args.h"

namespace orlix::server {
namespace {

// The result is a view into the caller's text, which must outlive it. For " 12 " the first kept
// index is 1 and the last is 2, giving length 2; text of only white space gives an empty view.
std::string_view Trim(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Keeps empty pieces and returns at least one: "1,,2" gives "1", "" and "2", and an empty text
// gives one empty piece. Callers must cope with those.
std::vector<std::string_view> SplitComma(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return parts;
        start = comma + 1;
    }
}

// A code piece as a number; anything that is not one counts as 0.
int64_t CodeOf(std::string_view piece) {
    // from_chars accepts a minus sign but not a plus, so a leading plus is dropped first.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    // The whole piece must be read: "12a" stops at the letter and gives 0, as does a number too
    // large for 64 bits.
    if (ec != std::errc() || end != piece.data() + piece.size() || piece.empty()) return 0;
    return v;
}

// Joins, for every non-empty code of the list, the label of the first item
// whose key field holds that code, or the code as written when none does.
std::string ResolveCodes(std::string_view codes, const tmpl::Value& items, std::string_view keyField,
                         const std::function<std::string(const tmpl::Value&)>& label) {
    std::string out;
    for (std::string_view raw : SplitComma(codes)) {
        std::string_view piece = Trim(raw);
        if (piece.empty()) continue;
        int64_t code = CodeOf(piece);
        // The code as written stands until an item matches, so with 3 known as "Rent", the list
        // "3, 9" gives "Rent, 9".
        std::string text(piece);
        for (const tmpl::Value& item : items.AsList()) {
            const tmpl::Value* key = item.Field(keyField);
            if (key && key->AsInt() == code) {
                text = label(item);
                break;
            }
        }
        if (!out.empty()) out += ", ";
        out += text;
    }
    return out;
}

// An item without the field reads as an empty text, which lets ResolveMnemonicos treat absent and
// empty alike.
std::string FieldText(const tmpl::Value& item, std::string_view name) {
    const tmpl::Value* v = item.Field(name);
    return v ? ArgText(*v) : std::string();
}

}  // namespace

// Compares exact text without trimming: code 5 matches "5" but not "05" or " 5".
bool IsSelectedCaixa(int64_t code, const std::vector<std::string>& selected) {
    std::string wanted = std::to_string(code);
    for (const auto& s : selected)
        if (s == wanted) return true;
    return false;
}

bool HasItemInCSV(int64_t code, std::string_view csv) {
    std::string wanted = std::to_string(code);
    // Whole pieces are compared, so code 1 is not found in "10, 11". Spaces around a piece do not
    // matter.
    for (std::string_view piece : SplitComma(csv))
        if (Trim(piece) == wanted) return true;
    return false;
}

std::string ResolveMnemonicos(std::string_view codes, const tmpl::Value& planos) {
    return ResolveCodes(codes, planos, "CodigoPlanoDeContas", [](const tmpl::Value& p) {
        std::string mnemonico = FieldText(p, "Mnemonico");
        // The description stands in when the item has no mnemonic.
        return mnemonico.empty() ? FieldText(p, "Descricao") : mnemonico;
    });
}

std::string ResolveContas(std::string_view codes, const tmpl::Value& contas) {
    return ResolveCodes(codes, contas, "CodigoContas", [](const tmpl::Value& c) { return FieldText(c, "Descricao"); });
}

}  // namespace orlix::server
