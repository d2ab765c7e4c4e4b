// GetRows through the test back end: the shape of the array (fields by rows) for every
// count asked and every place the cursor can stand, the values at their places, and where
// the cursor ends.
#include "RecordSetFixture.h"

#include "core/recordsets/GRecordSetQZ.h"

#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

const std::vector<std::string> kStore = {
    "CREATE TABLE parcels (id INTEGER PRIMARY KEY, name TEXT, area REAL)",
    "INSERT INTO parcels VALUES (1, 'a', 10.5), (2, 'b', NULL), (3, 'c', 30), (4, 'd', 40), (5, 'e', 50)",
    "CREATE TABLE empty (id INTEGER PRIMARY KEY, name TEXT)"};

struct Shape {
    LONG fields = -1;
    LONG rows = -1;
};

Shape ShapeOf(const VARIANT& v) {
    Shape s;
    if (v.vt != (VT_ARRAY | VT_VARIANT) || !v.parray || SafeArrayGetDim(v.parray) != 2) return s;
    LONG lo = -1, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    if (lo != 0) return s;
    s.fields = hi + 1;
    SafeArrayGetLBound(v.parray, 2, &lo);
    SafeArrayGetUBound(v.parray, 2, &hi);
    if (lo != 0) return {};
    s.rows = hi + 1;
    return s;
}

std::string Cell(const VARIANT& rows, LONG field, LONG row) {
    const LONG at[2] = {field, row};
    Variant v;
    if (FAILED(SafeArrayGetElement(rows.parray, at, &v))) return "no cell";
    return Describe(v);
}

struct GetRowsCase {
    const char* name;
    const char* source;
    int skip; // MoveNext calls before GetRows
    Variant asked;
    LONG rows;        // rows in the array
    int64_t firstId;  // id of the first row returned, when there is one
    int64_t cursorId; // id of the row the cursor ends on; -1 for EOF
};

void PrintTo(const GetRowsCase& c, std::ostream* os) {
    *os << c.name;
}

class GetRowsTest : public RecordSetTest, public ::testing::WithParamInterface<GetRowsCase> {
protected:
    TestFile file{kStore};
    ComPtr<TTestDatabase> db = OpenStore(file);
};

TEST_P(GetRowsTest, ReturnsFieldsByRowsAndMovesBehindThem) {
    const GetRowsCase& c = GetParam();
    ComPtr<gdo::GRecordset> rs = Open(*db, c.source);
    for (int i = 0; i < c.skip; ++i) ASSERT_EQ(rs->raw_MoveNext(), S_OK);
    Variant rows;
    ASSERT_EQ(rs->raw_GetRows(c.asked, &rows), S_OK) << LastError().description;
    const Shape shape = ShapeOf(rows);
    EXPECT_EQ(shape.fields, std::string(c.source) == "empty" ? 2 : 3);
    EXPECT_EQ(shape.rows, c.rows);
    if (c.rows > 0) {
        EXPECT_EQ(Cell(rows, 0, 0), "I8:" + std::to_string(c.firstId));
    }
    if (c.cursorId < 0) {
        EXPECT_TRUE(Eof(*rs));
    } else {
        EXPECT_EQ(Number(*rs, "id"), c.cursorId);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetRowsTest,
    ::testing::Values(
        GetRowsCase{"TwoOfFive", "SELECT * FROM parcels ORDER BY id", 0, Variant::FromI4(2), 2, 1, 3},
        GetRowsCase{"FewerLeftThanAsked", "SELECT * FROM parcels ORDER BY id", 2, Variant::FromI4(10), 3, 3,
                    -1},
        GetRowsCase{"ExactlyAllLeft", "SELECT * FROM parcels ORDER BY id", 0, Variant::FromI4(5), 5, 1, -1},
        GetRowsCase{"CountAsText", "SELECT * FROM parcels ORDER BY id", 1, Variant::FromString("2"), 2, 2, 4},
        GetRowsCase{"AtEOF", "SELECT * FROM parcels ORDER BY id", 5, Variant::FromI4(3), 0, 0, -1},
        GetRowsCase{"ZeroAsked", "SELECT * FROM parcels ORDER BY id", 0, Variant::FromI4(0), 0, 0, 1},
        GetRowsCase{"NegativeAsked", "SELECT * FROM parcels ORDER BY id", 0, Variant::FromI4(-4), 0, 0, 1},
        GetRowsCase{"EmptyTable", "empty", 0, Variant::FromI4(5), 0, 0, -1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RecordSetTest, GetRowsCarriesEveryValueToItsPlace) {
    TestFile file{kStore};
    ComPtr<TTestDatabase> db = OpenStore(file);
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT id, name, area FROM parcels WHERE id <= 3 ORDER BY id");
    Variant rows;
    ASSERT_EQ(rs->raw_GetRows(Variant::FromI4(100), &rows), S_OK);
    ASSERT_EQ(rows.vt, VT_ARRAY | VT_VARIANT);
    const std::vector<std::vector<std::string>> expected = {
        {"I8:1", "BSTR:a", "R8:10.500000"}, {"I8:2", "BSTR:b", "NULL"}, {"I8:3", "BSTR:c", "R8:30.000000"}};
    for (LONG r = 0; r < 3; ++r)
        for (LONG f = 0; f < 3; ++f)
            EXPECT_EQ(Cell(rows, f, r), expected[static_cast<std::size_t>(r)][static_cast<std::size_t>(f)])
                << "field " << f << " row " << r;
}

TEST_F(RecordSetTest, GetRowsInBlocksReadsEveryRowOnce) {
    TestFile file{kStore};
    ComPtr<TTestDatabase> db = OpenStore(file);
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT * FROM parcels ORDER BY id");
    std::vector<std::string> ids;
    for (int block = 0; block < 10 && !Eof(*rs); ++block) {
        Variant rows;
        ASSERT_EQ(rs->raw_GetRows(Variant::FromI4(2), &rows), S_OK);
        for (LONG r = 0; r < ShapeOf(rows).rows; ++r) ids.push_back(Cell(rows, 0, r));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"I8:1", "I8:2", "I8:3", "I8:4", "I8:5"}));
}

// Whether the recordset knows the rows ahead (the array is made once) or not (it grows while
// the rows are read, past its first block), the array holds exactly the rows read.
TEST_F(RecordSetTest, GetRowsGrowsItsArrayWhenTheRowsAheadAreUnknown) {
    TestFile file{{"CREATE TABLE n (i INTEGER PRIMARY KEY)",
                   "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2500) "
                   "INSERT INTO n SELECT x FROM c"}};
    ComPtr<TTestDatabase> db = OpenStore(file);
    for (const bool knows : {true, false}) {
        ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT i FROM n ORDER BY i");
        static_cast<TTestRecordSet&>(*rs).knowsRowsAhead = knows;
        ASSERT_EQ(rs->raw_MoveNext(), S_OK);
        Variant rows;
        ASSERT_EQ(rs->raw_GetRows(Variant::FromI4(100000), &rows), S_OK);
        EXPECT_EQ(ShapeOf(rows).rows, 2499) << knows;
        EXPECT_EQ(Cell(rows, 0, 0), "I8:2") << knows;
        EXPECT_EQ(Cell(rows, 0, 2498), "I8:2500") << knows;
        EXPECT_TRUE(Eof(*rs)) << knows;
    }
}

} // namespace
} // namespace qz::test
