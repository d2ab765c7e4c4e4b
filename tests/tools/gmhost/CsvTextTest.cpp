// The values of the main job's records as GDAL's CSV writes them, and the ones it cannot
// write: a text where a number belongs is refused, so that the record's warning names it,
// never written as 0.
#include "tools/gmhost/CsvText.h"

#include "platform/ole/Variant.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using qz::gmhost::CsvCell;
using qz::gmhost::PlainValue;
using qz::gmhost::ValueKind;
using qz::ole::Variant;
using ::testing::HasSubstr;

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

} // namespace
