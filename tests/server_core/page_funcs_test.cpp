/*
 * Checks the functions that page templates call by name, through the map that PageFuncs returns.
 * Almost every test goes through Call, which looks a name up and runs the function on a list of
 * Values, just as loosely typed as a template's arguments, so the tests read the result back with
 * AsString or AsBool. Models and lists are first turned into Values by ToValue. The label and
 * translation tests need the dictionaries that the fixture loads once, before its first test.
 * Expected texts are exact, down to spaces and signs.
 */
#include "internal/server/render/page_funcs.h"

#include <gtest/gtest.h>

#include "internal/i18n/i18n.h"
#include "internal/models/records.h"
#include "internal/server/render/page_value.h"

namespace orlix::server {
namespace {

using tmpl::Value;

// An unknown name is recorded as a failure but does not stop the test. ADD_FAILURE does not
// return, so the second check of the iterator is what keeps end() from being dereferenced, and the
// caller goes on with an empty Value.
Value Call(const std::string& name, std::vector<Value> args) {
    const auto& funcs = PageFuncs();
    auto it = funcs.find(name);
    if (it == funcs.end()) ADD_FAILURE() << "no function " << name;
    return it == funcs.end() ? Value() : it->second(args);
}

class PageFuncsTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The folder does not exist, so the texts expected below must
    // be found without any override file.
    static void SetUpTestSuite() { i18n::LoadDictionaries("no-such-override-folder"); }
};

// The check goes one way only: a listed name must be in the map, but a function in the map that is
// not listed here goes unnoticed. For instance dict, which a later test calls, is not in the list.
TEST_F(PageFuncsTest, AllFunctionsOfTheMapExist) {
    for (const char* name : {"T", "fmtMoney", "fmtDate", "fmtISODate", "formatMoeda", "toJson", "addslashes",
                             "isSelectedCaixa", "hasItemInCSV", "resolveMnemonicos", "resolveContas",
                             "campoTabelaLabel", "confirmacaoLabel", "fmtBytes"})
        EXPECT_TRUE(PageFuncs().count(name)) << name;
}

TEST_F(PageFuncsTest, FmtISODate) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Known date forms are cut to their day, and an unknown one to its first ten characters.
    // "10/01/2027" is exactly ten long and so comes back whole, "7/1/27" is shorter and is left
    // alone, and "13/07/2026 10:00" loses its time.
    const Case cases[] = {
        {"", ""},
        {"2027-01-10T00:00:00Z", "2027-01-10"},
        {"2027-01-10T13:45:00.123Z", "2027-01-10"},
        {"2026-07-13 14:05:09", "2026-07-13"},
        {"2026-07-13", "2026-07-13"},
        {"10/01/2027", "10/01/2027"},
        {"7/1/27", "7/1/27"},
        {"2026-07-13T10:00:00-03:00", "2026-07-13"},  // no form fits: first ten characters
        {"13/07/2026 10:00", "13/07/2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Call("fmtISODate", {Value(c.in)}).AsString(), c.out);
    }
}

TEST_F(PageFuncsTest, FormatMoeda) {
    struct Case {
        const char* lang;
        double v;
        const char* out;
    };
    // pt and es group thousands with a dot and use a decimal comma; en uses a decimal point and no
    // grouping, so 1234.5 gives 1234.50. The minus stands after the symbol in pt and before it in
    // en. The language code is case-sensitive: "EN" is not taken as en and gets a decimal comma.
    const Case cases[] = {
        {"pt", 1234.56, "R$ 1.234,56"}, {"pt", -1234.56, "R$ -1.234,56"}, {"pt", -5, "R$ -5,00"},
        {"en", -5, "-$ 5.00"},          {"en", 1234.5, "$ 1234.50"},      {"es", 1234.56, "$ 1.234,56"},
        {"EN", 5, "$ 5,00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + std::to_string(c.v));
        EXPECT_EQ(Call("formatMoeda", {Value(c.lang), Value(c.v)}).AsString(), c.out);
    }
    // An integer Value must be accepted as well as a double.
    EXPECT_EQ(Call("formatMoeda", {Value("pt"), Value(int64_t{7})}).AsString(), "R$ 7,00");
}

TEST_F(PageFuncsTest, FmtBytes) {
    struct Case {
        int64_t n;
        const char* out;
    };
    // The unit changes exactly at 1024 and 1048576. One byte below a megabyte is 1023.999 KB,
    // which rounds to "1024.0 KB" because the unit is chosen before rounding. KB has one decimal
    // and MB two: 5 * 1048576 + 524288 is five and a half megabytes, "5.50 MB".
    const Case cases[] = {{0, "0 B"},           {1023, "1023 B"},           {1024, "1.0 KB"},
                          {1536, "1.5 KB"},     {1048575, "1024.0 KB"},     {1048576, "1.00 MB"},
                          {5 * 1048576 + 524288, "5.50 MB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(Call("fmtBytes", {Value(c.n)}).AsString(), c.out);
    }
}

TEST_F(PageFuncsTest, ResolveMnemonicosAndContas) {
    auto plano = [](int64_t code, const char* descricao, const char* mnemonico) {
        models::PlanoDeContas p;
        p.CodigoPlanoDeContas = code;
        p.Descricao = descricao;
        p.Mnemonico = mnemonico;
        return p;
    };
    // The second plan has an empty mnemonic, so its description must be shown in its place.
    std::vector<models::PlanoDeContas> planos = {plano(3, "Consórcios", "PB"), plano(5, "Aluguel", "")};
    std::vector<models::Conta> contas = {{5858, "Caixa Principal", false}};
    struct Case {
        const char* codes;
        const char* out;
    };
    // Codes are compared as numbers, so "03" finds plan 3. Spaces around a code are ignored, an
    // empty item between commas is dropped, and a code without a plan, numeric or not, is kept as
    // written.
    const Case planoCases[] = {
        {"3,99", "PB, 99"}, {" 5 , 3 ", "Aluguel, PB"}, {"3,,x", "PB, x"}, {"", ""}, {"03", "PB"},
    };
    for (const auto& c : planoCases) {
        SCOPED_TRACE(c.codes);
        EXPECT_EQ(Call("resolveMnemonicos", {Value(c.codes), ToValue(planos)}).AsString(), c.out);
    }
    EXPECT_EQ(Call("resolveContas", {Value("5858, 1"), ToValue(contas)}).AsString(), "Caixa Principal, 1");
}

TEST_F(PageFuncsTest, MembershipTests) {
    auto list = [](std::vector<std::string> v) { return ToValue(v); };
    struct Case {
        const char* fn;
        Value code, in;
        bool expected;
    };
    // hasItemInCSV compares whole items after trimming them: 2 is found in "1, 2 ,3" but not in
    // "12,22", although the digit occurs there. isSelectedCaixa takes a list and does not trim, so
    // " 2" is no match for 2.
    const Case cases[] = {
        {"hasItemInCSV", Value(int64_t{2}), Value("1, 2 ,3"), true},
        {"hasItemInCSV", Value(int64_t{2}), Value("12,22"), false},
        {"hasItemInCSV", Value(int64_t{2}), Value(""), false},
        {"isSelectedCaixa", Value(int64_t{2}), list({" 2"}), false},
        {"isSelectedCaixa", Value(int64_t{2}), list({"1", "2"}), true},
        {"isSelectedCaixa", Value(int64_t{5858}), list({}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fn) + " " + c.in.ToDisplay());
        EXPECT_EQ(Call(c.fn, {c.code, c.in}).AsBool(), c.expected);
    }
}

TEST_F(PageFuncsTest, TextFunctions) {
    EXPECT_EQ(Call("addslashes", {Value(R"(O'Brien "x" \ y)")}).AsString(), R"(O\'Brien \"x\" \\ y)");

    Value js = Call("toJson", {Value(std::string("</script><b>&"))});
    EXPECT_EQ(js.kind(), Value::Kind::SafeJs);
    EXPECT_EQ(js.AsString(), R"("\u003c/script\u003e\u003cb\u003e\u0026")");
    models::Usuario u{4, "Ana", "ana", "hash", "admin", 1, ""};
    std::string userJson = Call("toJson", {ToValue(u)}).AsString();
    // Searches the whole JSON text, so the value "hash" given to the user above may not appear
    // under any key. The next check shows that the other fields are really written.
    EXPECT_EQ(userJson.find("hash"), std::string::npos) << userJson;
    EXPECT_NE(userJson.find(R"("usuario":"ana")"), std::string::npos) << userJson;
}

TEST_F(PageFuncsTest, TranslationAndLabels) {
    // dict takes keys and values in turn; T puts them into the placeholders of the translated
    // text.
    Value params = Call("dict", {Value("ini"), Value("01/07/2026"), Value("fim"), Value("31/07/2026")});
    EXPECT_EQ(Call("T", {Value("en"), Value("date_between"), params}).AsString(),
              "Movement between 01/07/2026 and 31/07/2026");
    EXPECT_EQ(Call("T", {Value("en"), Value("auth_btn_login")}).AsString(), "Sign In");

    // The pair joined by a hyphen has a label of its own. The language comes second here, while T
    // takes it first. A name without a label, as in the next check, is returned unchanged.
    EXPECT_EQ(Call("campoTabelaLabel", {Value("valorentrada-valorsaida"), Value("en")}).AsString(),
              "Entry Amount - Exit Amount");
    EXPECT_EQ(Call("campoTabelaLabel", {Value("outro"), Value("en")}).AsString(), "outro");
    // "1" and "0" have their own labels, and any other value means no filter, hence "All".
    EXPECT_EQ(Call("confirmacaoLabel", {Value("1"), Value("en")}).AsString(), "Closed");
    EXPECT_EQ(Call("confirmacaoLabel", {Value("0"), Value("en")}).AsString(), "Open");
    EXPECT_EQ(Call("confirmacaoLabel", {Value("x"), Value("en")}).AsString(), "All");
}

TEST_F(PageFuncsTest, MissingArgumentsGiveFallbacksNotFailures) {
    for (const auto& [name, fn] : PageFuncs()) {
        SCOPED_TRACE(name);
        // Calls the function directly with an empty list, as a template with too few arguments
        // would. Only the absence of an exception is checked, so a new function must test the
        // length of its list before it reads from it.
        EXPECT_NO_THROW(fn({}));
    }
}

}  // namespace
}  // namespace orlix::server
