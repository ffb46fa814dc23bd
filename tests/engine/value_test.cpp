/*
 * Pins down the observable behaviour of Value, the dynamic type behind the template engine:
 * truthiness, lenient conversions, field lookup, sharing on copy, and the two text forms,
 * ToDisplay and ToJson. The tests are independent of one another and build their own values. The
 * larger ones run a table of cases through one method and name the failing row with SCOPED_TRACE.
 * ToDisplay and ToJson are checked apart because they differ on purpose: a record displays its
 * values alone, while its JSON carries keys and drops fields without one.
 */
#include "internal/web/engine/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orlix::tmpl {
namespace {

TEST(ValueTest, TruthinessFollowsEmptiness) {
    struct Case {
        const char* label;
        Value value;
        bool truthy;
    };
    // Emptiness is judged by kind and not by content: a list holding one null is true because its
    // length is 1, and the text "0" is true because it has a character. A record is true even with
    // no fields, unlike an empty list or map.
    const Case cases[] = {
        {"null", Value(), false},
        {"false", Value(false), false},
        {"true", Value(true), true},
        {"zero", Value(0), false},
        {"negative", Value(-1), true},
        {"zero float", Value(0.0), false},
        {"small float", Value(0.001), true},
        {"empty text", Value(""), false},
        {"blank text", Value(" "), true},
        {"text zero", Value("0"), true},
        {"empty list", Value::MakeList({}), false},
        {"list", Value::MakeList({Value()}), true},
        {"empty map", Value::MakeMap({}), false},
        {"map", Value::MakeMap({{"k", Value()}}), true},
        {"record", Value::MakeRecord({}), true},
        {"empty safe html", Value::SafeHtml(""), false},
        {"safe js", Value::SafeJs("[]"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.value.Truthy(), c.truthy);
    }
}

TEST(ValueTest, IntegerTypesAreInts) {
    // Unsigned, 64-bit and size_t arguments must all land in the one Int kind, so callers can pass
    // a container's size without a cast.
    EXPECT_EQ(Value(size_t{7}).kind(), Value::Kind::Int);
    EXPECT_EQ(Value(7u).AsInt(), 7);
    EXPECT_EQ(Value(7LL).kind(), Value::Kind::Int);
    EXPECT_EQ(Value(int64_t{-3}).AsInt(), -3);
    EXPECT_EQ(Value(2.5f).kind(), Value::Kind::Float);
    EXPECT_EQ(Value(nullptr).kind(), Value::Kind::Null);
}

TEST(ValueTest, ConversionsAreLenient) {
    EXPECT_EQ(Value("42").AsInt(), 42);
    // Surrounding blanks are tolerated, but trailing rubbish voids the whole number: "4x" gives 0,
    // not 4.
    EXPECT_EQ(Value(" 42 ").AsInt(), 42);
    EXPECT_EQ(Value("4x").AsInt(), 0);
    EXPECT_EQ(Value(2.9).AsInt(), 2);
    // A double beyond the int64_t range is clamped to the limit, since a plain cast of such a
    // value is undefined in C++; NaN, which has no nearest integer, gives 0.
    EXPECT_EQ(Value(1e300).AsInt(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Value(std::nan("")).AsInt(), 0);
    EXPECT_DOUBLE_EQ(Value("1.5").AsFloat(), 1.5);
    EXPECT_DOUBLE_EQ(Value(3).AsFloat(), 3.0);
    EXPECT_DOUBLE_EQ(Value::MakeList({}).AsFloat(), 0.0);
    EXPECT_TRUE(Value(true).AsBool());
    EXPECT_TRUE(Value(2).AsBool());
    // Text does not become a boolean by being non-empty: "yes" is truthy for Truthy() yet false
    // for AsBool().
    EXPECT_FALSE(Value("yes").AsBool());
    EXPECT_EQ(Value(5).AsString(), "");
    EXPECT_EQ(Value::SafeHtml("<b>").AsString(), "<b>");
    EXPECT_TRUE(Value("x").AsList().empty());
    EXPECT_TRUE(Value(1).AsMap().empty());
    EXPECT_TRUE(Value().AsRecord().empty());
}

TEST(ValueTest, FieldFindsMapKeysAndRecordNames) {
    Value record = Value::MakeRecord({{"Nome", "nome", Value("Ana")}, {"Id", "id", Value(1)}});
    Value map = Value::MakeMap({{"User", record}});
    ASSERT_NE(map.Field("User"), nullptr);
    EXPECT_EQ(map.Field("User")->Field("Nome")->AsString(), "Ana");
    EXPECT_EQ(record.Field("nome"), nullptr) << "lookup is by field name, not JSON key";
    EXPECT_EQ(map.Field("Missing"), nullptr);
    EXPECT_EQ(Value("text").Field("Nome"), nullptr);
}

TEST(ValueTest, CopiesShareCompositeData) {
    Value list = Value::MakeList({Value(1), Value(2)});
    Value copy = list;
    // Comparing addresses, not contents, proves that the copy points at the same list; a deep copy
    // would hold equal items and still fail here.
    EXPECT_EQ(&copy.AsList(), &list.AsList());
    Value record = Value::MakeRecord({{"A", "a", Value(1)}});
    Value recordCopy = record;
    EXPECT_EQ(&recordCopy.AsRecord(), &record.AsRecord());
}

TEST(ValueTest, NumbersDisplayInShortestExactForm) {
    struct Case {
        Value value;
        const char* text;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through floating point
    // would show ...992. The float rows fix where exponents begin: 1e20 is written out and 1e21 is
    // not, 0.0001 is written out and 0.00001 is not.
    const Case cases[] = {
        {Value(0), "0"},
        {Value(-12), "-12"},
        {Value(int64_t{9007199254740993}), "9007199254740993"},
        {Value(12.5), "12.5"},
        {Value(100.0), "100"},
        {Value(0.0), "0"},
        {Value(-0.0), "-0"},
        {Value(0.1 + 0.2), "0.30000000000000004"},
        {Value(1234.56), "1234.56"},
        {Value(1e20), "100000000000000000000"},
        {Value(1e21), "1e+21"},
        {Value(1.5e300), "1.5e+300"},
        {Value(0.0001), "0.0001"},
        {Value(0.00001), "1e-05"},
        {Value(-2.5e-7), "-2.5e-07"},
        {Value(std::numeric_limits<double>::infinity()), "+Inf"},
        {Value(std::nan("")), "NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value.ToDisplay(), c.text);
    }
}

TEST(ValueTest, OtherKindsDisplay) {
    EXPECT_EQ(Value().ToDisplay(), "");
    EXPECT_EQ(Value(true).ToDisplay(), "true");
    EXPECT_EQ(Value("a<b").ToDisplay(), "a<b");
    EXPECT_EQ(Value::MakeList({Value("a"), Value(2), Value(false)}).ToDisplay(), "[a 2 false]");
    // The map is built with b first and shown with a first, so the output order comes from the
    // keys and not from insertion.
    EXPECT_EQ(Value::MakeMap({{"b", Value(2)}, {"a", Value(1)}}).ToDisplay(), "map[a:1 b:2]");
    EXPECT_EQ(Value::MakeRecord({{"A", "a", Value(1)}, {"B", "", Value("x")}}).ToDisplay(), "{1 x}");
}

TEST(ValueTest, RecordJsonUsesJsonKeysInOrderAndSkipsUnkeyedFields) {
    // Id is declared last and stays last, so record keys are not sorted as map keys are.
    Value user = Value::MakeRecord({
        {"Login", "login", Value("ana")},
        {"Senha", "", Value("secret-hash")},
        {"Ativo", "ativo", Value(true)},
        {"Id", "id", Value(7)},
    });
    EXPECT_EQ(user.ToJson(), R"({"login":"ana","ativo":true,"id":7})");
}

TEST(ValueTest, JsonEscapesTextForScripts) {
    struct Case {
        const char* label;
        Value value;
        const char* json;
    };
    const Case cases[] = {
        {"markup", Value("</script><b a='1'>&"), R"("\u003c/script\u003e\u003cb a='1'\u003e\u0026")"},
        {"quotes and backslash", Value("\"\\"), R"("\"\\")"},
        {"controls", Value(std::string("\n\t\r\x01", 4)), R"("\n\t\r\u0001")"},
        {"line separators", Value("a\u2028b\u2029"), R"("a\u2028b\u2029")"},
        {"non-ascii kept", Value("Açúcar ção €"), "\"Açúcar ção €\""},
        {"invalid utf-8", Value(std::string("a\xff\xc3")), R"("a\ufffd\ufffd")"},
        {"overlong utf-8", Value(std::string("\xc0\xaf")), R"("\ufffd\ufffd")"},
        {"numbers", Value::MakeList({Value(1), Value(2.5), Value(1e21), Value(std::nan(""))}), "[1,2.5,1e+21,null]"},
        {"map keys sorted and escaped", Value::MakeMap({{"b<", Value()}, {"a", Value(false)}}),
         R"({"a":false,"b\u003c":null})"},
        {"nested", Value::MakeList({Value::MakeMap({{"k", Value::MakeList({})}})}), R"([{"k":[]}])"},
        {"safe kinds as text", Value::MakeList({Value::SafeHtml("<i>"), Value::SafeJs("x")}),
         R"(["\u003ci\u003e","x"])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.value.ToJson(), c.json);
    }
}

}  // namespace
}  // namespace orlix::tmpl
