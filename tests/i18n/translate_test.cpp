/*
 * Checks the text lookup T against dictionaries put in place by LoadDictionaries, first with the
 * built-in texts alone and then with PHP files from a folder laid over them. T takes no dictionary
 * argument, so both fixtures work on state that outlives a single test: a load has to come before
 * the lookups it should affect, and a test that loaded an override must load again without it. The
 * expected texts cover the choice of language, the fallback to Portuguese or to the key, and the
 * filling of placeholders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "internal/i18n/i18n.h"
#include "tests/support/temp_dir.h"

namespace orlix::i18n {
namespace {

namespace fs = std::filesystem;

// Built-in dictionaries only: the override folder does not exist.
class Translate : public ::testing::Test {
protected:
    void SetUp() override { LoadDictionaries("no-such-override-folder"); }
};

// Letter case is ignored, so EN finds English, but blanks are not trimmed: " en" counts as unknown
// and gets Portuguese, as do fr and the empty code.
TEST_F(Translate, LanguageCodes) {
    struct Case {
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {"en", "Orlix - Cash Flow Management"},
        {"EN", "Orlix - Cash Flow Management"},
        {"Es", "Orlix - Gestión de Flujo de Caja"},
        {"pt", "Orlix - Gestão de Fluxo de Caixa"},
        {"fr", "Orlix - Gestão de Fluxo de Caixa"},
        {"", "Orlix - Gestão de Fluxo de Caixa"},
        {" en", "Orlix - Gestão de Fluxo de Caixa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        EXPECT_EQ(T(c.lang, "app_title"), c.expected);
    }
}

TEST_F(Translate, KeyMissingEverywhereYieldsTheKey) {
    EXPECT_EQ(T("en", "no_such_key_anywhere"), "no_such_key_anywhere");
    EXPECT_EQ(T("pt", "no_such_key_anywhere", {{"count", "3"}}), "no_such_key_anywhere");
}

// A placeholder is a colon and a name, so the value given for ini replaces :ini. A name that
// appears only in the text or only in the values is not an error.
TEST_F(Translate, Placeholders) {
    struct Case {
        const char* name;
        const char* lang;
        const char* key;
        Params params;
        const char* expected;
    };
    const Case cases[] = {
        {"date range in English", "en", "date_between", {{"ini", "01/07/2026"}, {"fim", "31/07/2026"}},
         "Movement between 01/07/2026 and 31/07/2026"},
        {"date range in Portuguese", "pt", "date_between",
         {{"ini", "01/07/2026"}, {"fim", "31/07/2026"}},
         "Movimentação entre 01/07/2026 e 31/07/2026"},
        {"missing value leaves the placeholder", "en", "date_between", {{"ini", "01/07/2026"}},
         "Movement between 01/07/2026 and :fim"},
        {"unused values are ignored", "en", "selected_count", {{"count", "2"}, {"other", "x"}},
         "2 selected"},
        {"three values", "en", "query_item_execution_error",
         {{"item", "3"}, {"prog", "1"}, {"msg", "no such column"}},
         "Could not execute query for item 3 (Prog 1): no such column"},
        // A value is inserted as it is, never read again for placeholders.
        {"value holding another placeholder", "en", "date_between",
         {{"ini", ":fim"}, {"fim", "31/07/2026"}}, "Movement between :fim and 31/07/2026"},
        {"empty name is no placeholder", "en", "total_of", {{"", "X"}, {"title", "Revenues"}},
         "Total of Revenues"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(T(c.lang, c.key, c.params), c.expected);
    }
}

// Runs each test in a fresh working directory holding an override folder "lang".
class TranslateWithOverride : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::create_directories(dir_.path() / "lang");
        fs::current_path(dir_.path());
    }
    // The working directory belongs to the whole process, so it is put back before dir_ is
    // destroyed. The second load drops the overrides, which later tests would otherwise still see.
    void TearDown() override {
        fs::current_path(previous_);
        LoadDictionaries("no-such-override-folder");
    }
    // The temporary stream closes at the end of the statement, so the text is written out before a
    // following LoadDictionaries reads it. The body brings its own line feeds, because the closing
    // bracket is appended directly.
    void WriteOverride(const std::string& lang, const std::string& body) {
        std::ofstream(dir_.path() / "lang" / (lang + ".php")) << "<?php\nreturn [\n" << body << "];\n";
    }

private:
    fs::path previous_;
    testing::TempDir dir_;
};

// Overrides merge key by key within one language: the rest of English keeps its built-in texts,
// and the same key in other languages is untouched.
TEST_F(TranslateWithOverride, DiskEntryChangesThatTextOnly) {
    WriteOverride("en", "    'logout' => 'Sign Out',\n");
    LoadDictionaries("lang");
    EXPECT_EQ(T("en", "logout"), "Sign Out");
    EXPECT_EQ(T("en", "app_title"), "Orlix - Cash Flow Management");
    EXPECT_EQ(T("pt", "logout"), "Sair");
    EXPECT_EQ(T("es", "logout"), "Salir");
}

TEST_F(TranslateWithOverride, FallbacksToPortugueseAndToTheKey) {
    // In probe, :a is also the start of :ab. Filling a=1 first would turn :ab into 1b, whereas the
    // expected result has 2 there.
    WriteOverride("pt",
                  "    'only_in_pt' => 'Só em português',\n"
                  "    'empty_in_en' => 'Texto em português',\n"
                  "    'empty_everywhere' => '',\n"
                  "    'probe' => ':a, :ab, :a.',\n");
    // This entry is present but empty, which T treats differently from an absent one: Spanish has
    // no such key and so gets the Portuguese text.
    WriteOverride("en", "    'empty_in_en' => '',\n");
    LoadDictionaries("lang");
    EXPECT_EQ(T("en", "only_in_pt"), "Só em português");
    EXPECT_EQ(T("es", "only_in_pt"), "Só em português");
    // An empty text in the requested language is not filled from Portuguese.
    EXPECT_EQ(T("en", "empty_in_en"), "empty_in_en");
    EXPECT_EQ(T("es", "empty_in_en"), "Texto em português");
    EXPECT_EQ(T("pt", "empty_everywhere"), "empty_everywhere");
    // The longest name wins where one name begins another.
    EXPECT_EQ(T("pt", "probe", {{"a", "1"}, {"ab", "2"}}), "1, 2, 1.");
}

TEST_F(TranslateWithOverride, UnreadableOverrideIsIgnored) {
    // The relative path lands in dir_ because SetUp changed the working directory. The name
    // exists, so this case differs from a missing file.
    fs::create_directories(fs::path("lang") / "es.php");  // a folder where a file is expected
    LoadDictionaries("lang");
    EXPECT_EQ(T("es", "logout"), "Salir");
}

}  // namespace
}  // namespace orlix::i18n
