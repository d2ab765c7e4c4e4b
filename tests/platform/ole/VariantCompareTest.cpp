// The one order of Variant values that sorting and key walks share.
#include "platform/ole/VariantCompare.h"

#include "platform/ole/values/Variant.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qz::ole {
namespace {

// Two values and the exact result expected from CompareVariants(a, b): -1, 0 or 1, compared as
// values, not only by sign.
struct OrderCase {
    const char* name;
    Variant a, b;
    int expected;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class VariantOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Swapping the arguments must negate the result, so every row checks both directions.
TEST_P(VariantOrderTest, ComparesBothWays) {
    EXPECT_EQ(CompareVariants(GetParam().a, GetParam().b), GetParam().expected);
    EXPECT_EQ(CompareVariants(GetParam().b, GetParam().a), -GetParam().expected);
}

// Builds a VT_DECIMAL by converting from a double; the conversion's result code is not checked.
Variant Decimal(double v) {
    Variant d;
    Variant r = Variant::FromR8(v);
    VariantChangeType(&d, &r, 0, VT_DECIMAL);
    return d;
}

// LargeIntegersExactly uses 2^53 + 1 and 2^53, which are equal as doubles, so the order must not
// go through double. Texts compare by code point: "B" (0x42) comes before "a" (0x61), the
// apostrophe (0x27) before 'B', and "10" before "9". Across kinds, Empty equals Null, Null comes
// before numbers, and numbers come before texts.
INSTANTIATE_TEST_SUITE_P(
    Cases, VariantOrderTest,
    ::testing::Values(
        OrderCase{"IntegersByValue", Variant::FromI4(2), Variant::FromI4(10), -1},
        OrderCase{"IntegerEqualsReal", Variant::FromI4(2), Variant::FromR8(2.0), 0},
        OrderCase{"LongAndShort", Variant::FromI8(70000), Variant::FromI2(3), 1},
        OrderCase{"LargeIntegersExactly", Variant::FromI8(9007199254740993LL),
                  Variant::FromI8(9007199254740992LL), 1},
        OrderCase{"DecimalAgainstReal", Decimal(1.5), Variant::FromR8(1.25), 1},
        OrderCase{"TextsByCodePoint", Variant::FromString("B"), Variant::FromString("a"), -1},
        OrderCase{"TextsCaseSensitive", Variant::FromString("abc"), Variant::FromString("ABC"), 1},
        OrderCase{"TextWithApostrophe", Variant::FromString("O'Brien"), Variant::FromString("OBrien"), -1},
        OrderCase{"UmlautAfterAscii", Variant::FromString("Ä"), Variant::FromString("Z"), 1},
        OrderCase{"DigitTextsAsTexts", Variant::FromString("10"), Variant::FromString("9"), -1},
        OrderCase{"NullBeforeNumber", Variant::Null(), Variant::FromI4(-5), -1},
        OrderCase{"EmptyEqualsNull", Variant(), Variant::Null(), 0},
        OrderCase{"NumberBeforeText", Variant::FromI4(99), Variant::FromString("1"), -1},
        OrderCase{"EqualTexts", Variant::FromString("x"), Variant::FromString("x"), 0}),
    [](const auto& p) { return std::string(p.param.name); });

// A by-reference variant compares as the value it points to.
TEST(VariantOrder, ByReferenceValuesCompareAsTheirValues) {
    Variant inner = Variant::FromI4(7);
    VARIANT ref;
    ref.vt = VT_VARIANT | VT_BYREF;
    ref.pvarVal = &inner;
    EXPECT_EQ(CompareVariants(ref, Variant::FromI4(7)), 0);
}

// Byte arrays have no place in the order, so comparing one throws instead of giving a result.
TEST(VariantOrder, KindsWithoutAnOrderRaise) {
    Variant bytes = Variant::FromBytes("ab", 2);
    EXPECT_THROW(CompareVariants(bytes, Variant::FromI4(1)), std::exception);
}

} // namespace
} // namespace qz::ole
