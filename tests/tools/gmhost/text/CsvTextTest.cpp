// The values of the main job's records as GDAL's CSV writes them, and the ones it cannot
// write: a text where a number belongs is refused, so that the record's warning names it,
// never written as 0.
#include "tools/gmhost/text/CsvText.h"

#include "platform/ole/values/Variant.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using qz::gmhost::CsvCell;
using qz::gmhost::FormatReal;
using qz::gmhost::PlainValue;
using qz::gmhost::ValueKind;
using qz::ole::Variant;
using ::testing::HasSubstr;

// A refused case has cell null and gives in reason a text that the error must contain.
struct CellCase {
    const char* name;
    Variant value;
    ValueKind kind;
    const char* cell; // nullptr: refused, with this text in the reason
    const char* reason = nullptr;
};

void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvCellTest : public ::testing::TestWithParam<CellCase> {};

// A refused value is checked twice: CsvCell must throw with the reason, and PlainValue must throw
// as well.
TEST_P(CsvCellTest, NumbersAsGdalWritesThemAndNoTextAsZero) {
    const CellCase& c = GetParam();
    if (c.cell) {
        EXPECT_EQ(CsvCell(c.value, c.kind), c.cell);
        return;
    }
    try {
        const std::string cell = CsvCell(c.value, c.kind);
        ADD_FAILURE() << "written as " << cell;
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr(c.reason));
    }
    EXPECT_THROW(PlainValue(c.value, c.kind), std::runtime_error);
}

// Integers and texts are quoted and reals are not; true is written as "1", null as an empty cell,
// and a numeric text keeps its leading zero as "0123".
const CellCase kCells[] = {
    {"integer", Variant::FromI8(42), ValueKind::Integer, "\"42\""},
    {"integer_from_numeric_text", Variant::FromString("17"), ValueKind::Integer, "\"17\""},
    {"integer_from_text", Variant::FromString("x"), ValueKind::Integer, nullptr, "'x' is no number"},
    {"real", Variant::FromR8(1.5), ValueKind::Real, "1.5"},
    {"real_from_text", Variant::FromString("y"), ValueKind::Real, nullptr, "'y' is no number"},
    {"single_from_text", Variant::FromString("abc"), ValueKind::Single, nullptr, "'abc' is no number"},
    {"boolean", Variant::FromBool(true), ValueKind::Integer, "\"1\""},
    {"null", Variant::Null(), ValueKind::Integer, ""},
    {"text_that_reads_as_a_number", Variant::FromString("0123"), ValueKind::Text, "\"0123\""},
};

INSTANTIATE_TEST_SUITE_P(Cells, CsvCellTest, ::testing::ValuesIn(kCells),
                         [](const ::testing::TestParamInfo<CellCase>& p) {
                             return std::string(p.param.name);
                         });

// The reference text comes from snprintf's %.15g; 64 bytes hold any double in that form.
std::string Printed(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

// Reals as GDAL's %.15g writes them, at every magnitude, where the fifteenth digit rounds, with
// and without an exponent, and those without digits; zero of either sign as 0.
TEST(FormatRealTest, EveryRealAsPrintfWritesItWithFifteenDigits) {
    // These sit where %.15g changes form or rounds: e.g. 1e-4 prints as "0.0001" but 1e-5 as
    // "1e-05", and 9999999999999995.0 rounds up at the fifteenth digit; 5e-324 is the smallest
    // subnormal.
    const double kEdges[] = {1e15,
                             1e16,
                             999999999999999.4,
                             9999999999999995.0,
                             1e-4,
                             1e-5,
                             0.1,
                             0.3,
                             123456.789,
                             -2.5,
                             1e300,
                             5e-324,
                             -1e-300,
                             1.0 / 3,
                             2.0 / 3,
                             0.99999999999999995};
    for (double v : kEdges) EXPECT_EQ(FormatReal(v), Printed(v)) << v;
    // FormatReal writes negative zero as "0", while printf would give "-0", so it is compared with
    // a literal.
    EXPECT_EQ(FormatReal(-0.0), "0");
    EXPECT_EQ(FormatReal(std::numeric_limits<double>::infinity()),
              Printed(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(FormatReal(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(FormatReal(std::numeric_limits<double>::quiet_NaN()),
              Printed(std::numeric_limits<double>::quiet_NaN()));
    // The fixed seed 7 gives the same 20000 values on every run, with magnitudes from about 1e-30
    // to 1e31 and either sign; ASSERT stops at the first mismatch and reports its index.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 20000; ++i) {
        const double v = mantissa(random) * std::pow(10.0, exponent(random));
        ASSERT_EQ(FormatReal(v), Printed(v)) << i;
    }
}

} // namespace
