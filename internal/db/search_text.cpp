/*
 * Folds text for searching: ASCII capitals become lowercase and accented Latin-1 letters lose
 * their accents, byte by byte. The same folding exists twice, as FoldText (also registered in
 * SQLite as fold()) and as plain SQL generated by FoldSelect; both read kLatin1, so a change to
 * the table reaches both. The condition builders fold the searched text here and the column in
 * SQL, so a connection needs RegisterFold before it runs their conditions.
 */
#include "internal/db/search_text.h"

namespace orlix::db {
namespace {

// Latin-1 Supplement letters U+00C0..U+00FF, folded; 0 keeps the letter.
constexpr char kLatin1[64] = {
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',  // C0-CF
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 0,   0,    // D0-DF
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',  // E0-EF
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 0,   'y',  // F0-FF
};

void Fold(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // The text is fetched before its byte count, since fetching may convert the value to UTF-8 and
    // change its size.
    if (!text) return sqlite3_result_null(ctx);
    std::string folded = FoldText(std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(argv[0]))));
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because `folded` dies on return.
    sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// The text as a LIKE pattern that matches it literally (escape "\").
std::string Literal(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

// "AÇÃO" becomes "acao": Ç is C3 87, entry 7, and Ã is C3 83, entry 3. Other bytes, malformed ones
// included, pass through unchanged, so the result is never longer than the input.
std::string FoldText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
        } else if ((c == 0xC3) && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            // U+00C0..U+00FF is 0xC3 followed by 0x80..0xBF.
            auto next = static_cast<unsigned char>(text[i + 1]);
            char plain = kLatin1[next - 0x80];
            if (plain) {
                out += plain;
            } else {
                out += text[i];
                out += text[i + 1];
            }
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

Status RegisterFold(sqlite3* db) {
    int rc = sqlite3_create_function_v2(db, "fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                        Fold, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return Error(std::string("sqlite: fold: ") + sqlite3_errstr(rc));
    return Ok();
}

std::string FoldSelect(const std::vector<SqlColumn>& columns, std::string_view from) {
    // lower() folds A-Z only, as FoldText does; each Latin-1 letter is the two
    // bytes 0xC3 0x80..0xBF, replaced by its plain letter.
    constexpr int kLettersPerStep = 20;
    // The 55 letters that fold make three steps of 20, 20 and 15, which bounds how deeply
    // replace() calls nest in one expression.
    std::vector<std::vector<int>> steps(1);
    for (int i = 0; i < 64; ++i) {
        if (!kLatin1[i]) continue;
        if (static_cast<int>(steps.back().size()) == kLettersPerStep) steps.emplace_back();
        steps.back().push_back(i);
    }
    auto replaced = [&](std::string sql, const std::vector<int>& letters) {
        for (int i : letters) {
            const char letter[] = {static_cast<char>(0xC3), static_cast<char>(0x80 + i), 0};
            sql = "replace(" + sql + ", '" + letter + "', '" + kLatin1[i] + "')";
        }
        return sql;
    };
    std::string sql;
    for (size_t step = 0; step < steps.size(); ++step) {
        std::string select = "SELECT ";
        for (size_t c = 0; c < columns.size(); ++c) {
            const auto& col = columns[c];
            std::string value = step == 0 ? col.expression : col.name;
            if (col.folded) value = replaced(step == 0 ? "lower(" + value + ")" : value, steps[step]);
            select += (c ? ", " : "") + value + " AS " + col.name;
        }
        // Only the innermost SELECT reads the source expressions and `from`; each outer one reads
        // the previous step's columns by name.
        sql = step == 0 ? select + (from.empty() ? "" : " " + std::string(from)) : select + " FROM (" + sql + ")";
    }
    return sql;
}

TextCondition ContainsText(std::string_view column, std::string_view text, bool negate) {
    std::string col(column);
    std::string like = "fold(" + col + ") " + (negate ? "NOT LIKE" : "LIKE") + " ? ESCAPE '\\'";
    // fold(NULL) is NULL and so is NOT LIKE on it, so without the IS NULL branch those rows would
    // drop out.
    std::string sql = negate ? "(" + like + " OR " + col + " IS NULL)" : like;
    // "5%" is bound as "%5\%%": only the outer signs are wildcards.
    return {std::move(sql), "%" + Literal(FoldText(text)) + "%"};
}

TextCondition EqualsText(std::string_view column, std::string_view text) {
    return {"fold(" + std::string(column) + ") = ?", FoldText(text)};
}

}  // namespace orlix::db
