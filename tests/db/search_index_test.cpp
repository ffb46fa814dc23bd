/*
 * Checks that the trigram index beside the fluxo table, kept up to date by triggers, finds the
 * same rows as a plain scan of the folded text. The fixture opens a new database, empties fluxo
 * and adds vocabulary tables through which the contents of the index can be read back. The tests
 * go from the parts to the whole: the fold done in SQL, the index query built from a needle,
 * random data searched both ways, then the rebuild of a damaged index. ExpectInStep forces a
 * rebuild, so the index it leaves behind is the new one.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <set>

#include "internal/db/init.h"
#include "internal/db/search_index.h"
#include "internal/db/search_text.h"
#include "tests/support/temp_dir.h"

namespace orlix::db {
namespace {

// Handles code points up to U+FFFF, in one to three bytes. U+00E9 gives C3 (0xC0 | 3) and A9 (0x80
// | 0x29); U+20AC gives E2 82 AC.
std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

class SearchIndex : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = InitDB(dir_.File("orlix.sqlite"));
        ASSERT_TRUE(opened) << opened.error().message;
        db_ = *opened;
        // The tests insert fixed codes from 1 up and compare whole result sets, so rows already
        // present could clash with them.
        ASSERT_TRUE(db_->Exec("DELETE FROM fluxo"));
        // An fts5vocab table of type 'row' stores nothing itself: it shows one row per term of the
        // index it names, as that index stands when read.
        for (const char* name : {"historico", "documento"})
            ASSERT_TRUE(db_->Exec(fmt::format("CREATE VIRTUAL TABLE {0}_{1}_vocab USING fts5vocab({0}_{1}, 'row')",
                                              kSearchIndexTable, name)));
    }

    // The condition is pasted into the SQL, so it must use the alias f, and args fill its
    // placeholders in order. A failed query is reported here, so two failing searches can't pass
    // as two equal empty sets.
    std::set<int64_t> Codes(const std::string& condition, const std::vector<std::string>& args) {
        Args bound(args.begin(), args.end());
        std::set<int64_t> out;
        auto st =
            db_->Query("SELECT f.codigofluxo FROM fluxo f WHERE " + condition, bound, [&](const Row& r) -> Status {
                out.insert(r.Int(0));
                return Ok();
            });
        EXPECT_TRUE(st) << st.error().message << "\n" << condition;
        return out;
    }

    // Which entries hold each trigram, in each index.
    std::map<std::string, int64_t> Vocabulary() {
        std::map<std::string, int64_t> out;
        for (const char* name : {"historico", "documento"}) {
            std::string table = std::string(kSearchIndexTable) + "_" + name;
            auto st = db_->Query("SELECT term, doc FROM " + table + "_vocab", {}, [&](const Row& r) -> Status {
                // doc is the number of indexed rows holding the term. The prefix keeps a trigram
                // found in both indexes as two entries, such as historico:abc and documento:abc.
                out[std::string(name) + ":" + r.Text(0)] = r.Int(1);
                return Ok();
            });
            EXPECT_TRUE(st) << st.error().message;
        }
        return out;
    }

    // The index kept by the triggers is the one a build makes from scratch.
    void ExpectInStep() {
        // Taken before the trigger is dropped, since the rebuild replaces what is being compared.
        auto kept = Vocabulary();
        auto pooled = db_->Acquire();
        ASSERT_TRUE(pooled);
        // One missing trigger is enough to make EnsureSearchIndex build again; with the triggers
        // intact, the index would be compared with itself.
        ASSERT_TRUE((*pooled)->Exec("DROP TRIGGER fluxo_busca_ai"));
        ASSERT_TRUE(EnsureSearchIndex(**pooled));
        EXPECT_EQ(kept, Vocabulary());
        // Two empty vocabularies would also be equal.
        EXPECT_FALSE(kept.empty());
    }

    ::orlix::testing::TempDir dir_;
    std::shared_ptr<Database> db_;
};

// The triggers fold in SQL; it must be FoldText, character for character,
// or the index would miss what the exact test finds.
TEST_F(SearchIndex, SqlFoldIsFoldText) {
    std::vector<std::string> texts;
    // Covers the one-byte characters except NUL, then Latin-1, where the accented letters are. The
    // next two lines add characters beyond that range and malformed UTF-8: a lead byte with
    // nothing after it, one followed by a whole character, and a stray continuation byte.
    for (char32_t c = 1; c <= 0xFF; ++c) texts.push_back(Utf8(c));
    for (char32_t c : {0x100, 0x131, 0x1E9E, 0x20AC, 0x65E5, 0xFFFD}) texts.push_back(Utf8(c));
    for (const char* odd : {"\xC3", "\xC3\xC3\x80", "\x80\xC3\x89", "ÉLAN Ça ÑU \xC3"}) texts.emplace_back(odd);
    // The text to fold is a placeholder, so the SQL fold runs on a bound value without touching a
    // table.
    const std::string sql = FoldSelect({{"t", "?", true}}, "");
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        std::string viaSql;
        ASSERT_TRUE(db_->Query(sql, {text}, [&](const Row& r) -> Status {
            viaSql = r.Text(0);
            return Ok();
        }));
        EXPECT_EQ(viaSql, FoldText(text));
    }
}

TEST_F(SearchIndex, QueryOnlyWhenTheIndexCanAnswer) {
    // An empty query means that the index can't answer and the scan must. Trigrams are quoted,
    // with inner quotes doubled, and joined by AND. One that ends in a non-ASCII character is left
    // out: "a€cd€" keeps a€c and €cd but not cd€, and "ab€" has none left. A broken UTF-8 sequence
    // or a NUL rules out the whole needle; the length 5 is given because the literal would
    // otherwise stop at the NUL.
    struct Case {
        std::string folded, query;
    } cases[] = {
        {"ab", ""},
        {"abc", "\"abc\""},
        {"abcab", "\"abc\" AND \"bca\" AND \"cab\""},
        {"a\"bc", "\"a\"\"b\" AND \"\"\"bc\""},
        {"50%_x", "\"50%\" AND \"0%_\" AND \"%_x\""},
        {"ab€", ""},
        {"a€cd€", "\"a€c\" AND \"€cd\""},
        {"€€€", ""},
        {"abc\xC3", ""},
        {std::string("abc\0d", 5), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folded);
        EXPECT_EQ(IndexQuery(c.folded), c.query);
    }
}

// Random texts and random needles: the indexed search finds exactly the rows
// of the plain scan, before and after the entries change.
TEST_F(SearchIndex, FindsWhatTheScanFinds) {
    // The fixed seed makes a failure repeatable with the same standard library; the distributions
    // may draw differently in another one.
    std::mt19937 rng(19);
    // Mixes letters that fold together, LIKE wildcards, quotes and broken bytes. Neighbours can
    // join: "\xC3" followed by "\x80" is a valid À.
    const std::vector<std::string> pieces = {"a", "e", "A", "É",  "é",  "ç",        "Ç",    "ã",
                                             "Ã", "%", "_", "\"", "'",  " ",        "x",    "yz",
                                             "Æ", "ß", "€", "日", "\\", "ELÉTRICA", "\xC3", "\x80"};
    auto randomText = [&](int maxPieces) {
        std::string s;
        for (int n = std::uniform_int_distribution(0, maxPieces)(rng); n > 0; --n)
            s += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(rng)];
        return s;
    };
    std::vector<std::string> stored;
    // About one value in ten is NULL. The others are remembered, so that needles can be cut from
    // texts that were really stored.
    auto randomValue = [&]() -> Arg {
        if (rng() % 10 == 0) return nullptr;
        stored.push_back(randomText(12));
        return stored.back();
    };
    for (int code = 1; code <= 300; ++code)
        ASSERT_TRUE(db_->Exec("INSERT INTO fluxo (codigofluxo, historico, numerodocumento) VALUES (?, ?, ?)",
                              {int64_t(code), randomValue(), randomValue()}));
    // Two needles in three are random; the rest are up to 7 bytes of a stored text. The cut is by
    // bytes and may split a character, which tests malformed needles too.
    auto needle = [&] {
        if (rng() % 3) return randomText(4);
        const auto& s = stored[rng() % stored.size()];
        size_t from = rng() % (s.size() + 1);
        return s.substr(from, rng() % 8);
    };
    auto compareSearches = [&](int rounds) {
        int indexed = 0;
        for (int i = 0; i < rounds; ++i) {
            std::string text = needle();
            if (text.empty()) continue;
            indexed += !IndexQuery(FoldText(text)).empty();
            for (auto [column, indexColumn] :
                 {std::pair{"f.historico", "historico"}, {"f.numerodocumento", "documento"}}) {
                for (bool negate : {false, true}) {
                    SCOPED_TRACE(text + " in " + column + (negate ? " (not)" : ""));
                    auto scan = ContainsText(column, text, negate);
                    auto fast = IndexedContainsText("f.codigofluxo", column, indexColumn, text, negate);
                    ASSERT_EQ(Codes(fast.sql, fast.args), Codes(scan.sql, {scan.arg}));
                }
            }
        }
        // If nearly every needle fell back to the scan, both sides would agree without using the
        // index. With 300 rounds, more than 75 needles must have an index query.
        EXPECT_GT(indexed, rounds / 4);  // the index itself was put to the test
    };
    ExpectInStep();
    compareSearches(300);

    // Edits, deletions and restores as the program writes them, a replacing
    // import and a raw delete.
    for (int i = 0; i < 100; ++i) {
        // code + 1 and code + 2 can reach 302, past the last row; such an update changes nothing.
        int64_t code = 1 + rng() % 300;
        ASSERT_TRUE(db_->Exec("UPDATE fluxo SET historico = ? WHERE codigofluxo = ?", {randomValue(), code}));
        ASSERT_TRUE(db_->Exec("UPDATE fluxo SET numerodocumento = ?, excluido = 'S' WHERE codigofluxo = ?",
                              {randomValue(), code + 1}));
        ASSERT_TRUE(db_->Exec("UPDATE fluxo SET excluido = 'N' WHERE codigofluxo = ?", {code + 2}));
    }
    // Code 5 exists, so its old row is replaced. SQLite fires delete triggers for such a removal
    // only with recursive_triggers on, yet the old trigrams must leave the index either way.
    ASSERT_TRUE(
        db_->Exec("INSERT OR REPLACE INTO fluxo (codigofluxo, historico) VALUES (5, 'trocado ÁGUA'), (400, 'nova')"));
    ASSERT_TRUE(db_->Exec("DELETE FROM fluxo WHERE codigofluxo % 7 = 0"));
    // The code is the rowid in the index, so the entry has to move with it. Row 8 survived the
    // delete above, as 8 % 7 is 1.
    ASSERT_TRUE(db_->Exec("UPDATE fluxo SET codigofluxo = 1000 WHERE codigofluxo = 8"));
    ExpectInStep();
    compareSearches(200);
}

// A file without the index (an older one, a restored backup, a repaired copy)
// or with the triggers of another fold gets it built on open.
TEST_F(SearchIndex, BuiltWhenMissingOrStale) {
    ASSERT_TRUE(db_->Exec("INSERT INTO fluxo (codigofluxo, historico) VALUES (1, 'Conta ELÉTRICA'), (2, 'água')"));
    // The last case keeps the trigger's name but stores the text unfolded, so checking that the
    // names exist would not reveal it.
    struct Case {
        const char* name;
        const char* damage;
    } cases[] = {
        {"no index",
         "DROP TABLE fluxo_busca_historico; DROP TABLE fluxo_busca_documento; DROP TRIGGER fluxo_busca_ai; "
         "DROP TRIGGER fluxo_busca_au; DROP TRIGGER fluxo_busca_ad; DROP TRIGGER fluxo_busca_bi; DROP TRIGGER "
         "fluxo_busca_bu"},
        {"a trigger missing", "DROP TRIGGER fluxo_busca_au"},
        {"another fold",
         "DROP TRIGGER fluxo_busca_ai; CREATE TRIGGER fluxo_busca_ai AFTER INSERT ON fluxo BEGIN "
         "INSERT INTO fluxo_busca_historico(rowid, texto) VALUES (new.codigofluxo, new.historico); END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Still held when ExpectInStep acquires its own, so the pool has to hand out a second
        // connection meanwhile.
        auto pooled = db_->Acquire();
        ASSERT_TRUE(pooled);
        ASSERT_TRUE((*pooled)->ExecScript(c.damage));
        // Written while the index is damaged, so that the rebuild has to pick up rows the triggers
        // may have missed.
        ASSERT_TRUE(db_->Exec("INSERT INTO fluxo (historico) VALUES ('Ônibus')"));
        ASSERT_TRUE(db_->Exec("UPDATE fluxo SET historico = 'LUZ' WHERE codigofluxo = 2"));
        ASSERT_TRUE(EnsureSearchIndex(**pooled));
        ExpectInStep();
        auto found = IndexedContainsText("f.codigofluxo", "f.historico", "historico", "onibus", false);
        auto scan = ContainsText("f.historico", "onibus");
        EXPECT_EQ(Codes(found.sql, found.args), Codes(scan.sql, {scan.arg}));
        EXPECT_FALSE(Codes(found.sql, found.args).empty());
    }
}

}  // namespace
}  // namespace orlix::db
