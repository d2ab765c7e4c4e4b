// Which conditions an operator types are narrowed by the R-tree, and to which box: a table of
// named conditions, those read and those that must be left to be decided row by row (an OR,
// a CASE or a BETWEEN at the top, a comparison other than = 1, another column, a constant
// that is no plain geometry).
#include "backends/geopackage/GPConditionWindow.h"

#include "tests/backends/geopackage/GPValues.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace qz {
namespace {

std::string Hex(const std::string& bytes) {
    return "x'" + test::Hex(bytes) + "'";
}

// The window square 10..20 x 30..40 as a stored value, and a line whose box is 1..2 x 3..4.
const std::string kSquare =
    Hex(test::Gpb(test::Polygon({{{10, 30}, {20, 30}, {20, 40}, {10, 40}, {10, 30}}}).wkb));
const std::string kLine = Hex(test::Gpb(test::Line({{1, 3}, {2, 4}}).wkb));

struct Case {
    const char* name;
    std::string condition;
    std::optional<GPBox> window;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

constexpr GPBox kSquareBox{10, 30, 20, 40};

class GPConditionWindowTest : public ::testing::TestWithParam<Case> {};

TEST_P(GPConditionWindowTest, ReadsTheWindowOrLeavesTheCondition) {
    const Case& c = GetParam();
    const std::optional<GPBox> got = GPConditionWindow(c.condition, "geom");
    ASSERT_EQ(got.has_value(), c.window.has_value()) << c.condition;
    if (!got) return;
    EXPECT_EQ(got->XMin, c.window->XMin);
    EXPECT_EQ(got->YMin, c.window->YMin);
    EXPECT_EQ(got->XMax, c.window->XMax);
    EXPECT_EQ(got->YMax, c.window->YMax);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, GPConditionWindowTest,
    ::testing::Values(
        Case{"bare_intersects", "ST_Intersects(geom, " + kSquare + ") = 1", kSquareBox},
        Case{"through_geom_from_gpb", "ST_Intersects(GeomFromGPB(geom), GeomFromGPB(" + kSquare + ")) = 1",
             kSquareBox},
        Case{"mbr_constant_first", "MbrIntersects(GeomFromGPB(" + kSquare + "), \"GEOM\") == 1", kSquareBox},
        Case{"within_lower_case", "st_within(geom, " + kSquare + ")=1", kSquareBox},
        Case{"line_constant", "ST_Touches(geom, " + kLine + ") = 1", GPBox{1, 3, 2, 4}},
        Case{"one_conjunct_of_many",
             "name = 'a AND b' AND (x > 1 OR y < 2) AND ST_Contains(geom, " + kSquare +
                 ") = 1 AND n IN (1, 2)",
             kSquareBox},
        Case{"or_at_the_top", "ST_Intersects(geom, " + kSquare + ") = 1 OR n = 1", std::nullopt},
        Case{"between_at_the_top", "n BETWEEN 1 AND ST_Intersects(geom, " + kSquare + ") = 1", std::nullopt},
        Case{"case_at_the_top", "CASE WHEN n THEN 1 ELSE 0 END AND ST_Intersects(geom, " + kSquare + ") = 1",
             std::nullopt},
        Case{"negated", "NOT ST_Intersects(geom, " + kSquare + ") = 1", std::nullopt},
        Case{"equal_to_zero", "ST_Intersects(geom, " + kSquare + ") = 0", std::nullopt},
        Case{"compared_on", "ST_Intersects(geom, " + kSquare + ") = 1 = 0", std::nullopt},
        Case{"disjoint", "ST_Disjoint(geom, " + kSquare + ") = 1", std::nullopt},
        Case{"another_column", "ST_Intersects(other, " + kSquare + ") = 1", std::nullopt},
        Case{"qualified_column", "ST_Intersects(t.geom, " + kSquare + ") = 1", std::nullopt},
        Case{"two_columns", "ST_Intersects(geom, geom) = 1", std::nullopt},
        Case{"empty_constant", "ST_Intersects(geom, " + Hex(test::Gpb("", nullptr, true)) + ") = 1",
             std::nullopt},
        Case{"no_geometry_bytes", "ST_Intersects(geom, x'0102') = 1", std::nullopt},
        Case{"odd_hex", "ST_Intersects(geom, x'010') = 1", std::nullopt},
        Case{"text_not_blob", "ST_Intersects(geom, 'abc') = 1", std::nullopt},
        Case{"inside_a_comment", "/* ST_Intersects(geom, " + kSquare + ") = 1 */ 1", std::nullopt},
        Case{"unterminated", "ST_Intersects(geom, " + kSquare + ") = 1 AND name = 'x", std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace qz
