// The topology library's utility routines.
#include "commands/support/GMUtilities.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qz {
namespace {

struct RundeCase {
    const char* name;
    uint8_t decimals;
    double value;
    double expected;
};

void PrintTo(const RundeCase& c, std::ostream* os) {
    *os << c.name;
}

class RundeUeberTextTest : public ::testing::TestWithParam<RundeCase> {};

TEST_P(RundeUeberTextTest, RoundsThroughTheFixedPointText) {
    EXPECT_EQ(RundeUeberText(GetParam().decimals, GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RundeUeberTextTest,
                         ::testing::Values(RundeCase{"HalfGoesAwayFromZeroNotToEven", 0, 6.5, 7.0},
                                           RundeCase{"TwoDecimals", 2, 12.3456, 12.35},
                                           // 2.675 is stored just below the half: the text sees 2.67499999...
                                           RundeCase{"BinaryValueBelowTheHalf", 2, 2.675, 2.67},
                                           RundeCase{"NegativeHalfAwayFromZero", 0, -2.5, -3.0},
                                           RundeCase{"SevenDigitNorthing", 3, 5234567.12349, 5234567.123},
                                           RundeCase{"SevenDigitNorthingHalf", 2, 5234567.125, 5234567.13},
                                           RundeCase{"DecimalsAbove18ActAs18", 200, 0.25, 0.25}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(TopologyUtilities, NumericFieldTypesAreTwoToSeven) {
    for (int type = -1; type <= 40; ++type)
        EXPECT_EQ(IsNumericFieldType(type), type >= 2 && type <= 7) << type;
}

} // namespace
} // namespace qz
