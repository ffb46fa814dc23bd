#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "internal/i18n/money_text.h"

namespace orlix::i18n {
namespace {

// The same table drives the page script's parser in the browser test
// (tests/browser/money_entry.test.js), so both sides accept and refuse alike.
TEST(ParseMoneyText, SharedCaseTable) {
    std::ifstream in(ORLIX_MONEY_CASES);
    ASSERT_TRUE(in) << ORLIX_MONEY_CASES;
    auto table = nlohmann::json::parse(in);
    ASSERT_GT(table["cases"].size(), 10u);
    for (const auto& c : table["cases"]) {
        std::string lang = c["lang"], text = c["text"];
        SCOPED_TRACE(lang + " \"" + text + "\"");
        MoneyText got = ParseMoneyText(lang, text);
        if (c.contains("error")) {
            EXPECT_EQ(got.error, c["error"].get<std::string>());
        } else {
            EXPECT_TRUE(got.ok()) << got.error;
            EXPECT_EQ(got.amount, core::Money::FromStored(c["value"].get<double>()));
        }
    }
}

TEST(ParseMoneyText, NoBreakSpaceOfCopiedFiguresIsTrimmed) {
    MoneyText got = ParseMoneyText("pt", "\xC2\xA0" "1.234,50\xC2\xA0");
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(got.amount.Cents(), 123450);
}

}  // namespace
}  // namespace orlix::i18n
