// GetRows through the test back end: the shape of the array (fields by rows) for every
// count asked and every place the cursor can stand, the values at their places, and where
// the cursor ends; with no rows to give (at the end, nothing asked for) the call fails.
#include "RecordSetFixture.h"

#include "core/recordsets/GRecordSetQZ.h"
#include "tests/support/Hex.h"

#include <cstdio>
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
    if (c.rows == 0) {
        // No rows to give: the call fails as an array of no rows, and the cursor stays.
        ASSERT_TRUE(FAILED(rs->raw_GetRows(c.asked, &rows)));
        EXPECT_EQ(LastError().description, "Fehler beim Erzeugen SafeArray für Rows 0");
        EXPECT_EQ(rows.vt, VT_EMPTY);
    } else {
        ASSERT_EQ(rs->raw_GetRows(c.asked, &rows), S_OK) << LastError().description;
        const Shape shape = ShapeOf(rows);
        EXPECT_EQ(shape.fields, 3);
        EXPECT_EQ(shape.rows, c.rows);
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

// Whether the array is made at once for the rows asked (a count its cells fit in), once for
// the rows the recordset knows are left, or grows while the rows are read (past its first
// block) because neither is known, it holds exactly the rows read.
TEST_F(RecordSetTest, GetRowsGrowsItsArrayWhenTheRowsAheadAreUnknown) {
    TestFile file{{"CREATE TABLE n (i INTEGER PRIMARY KEY)",
                   "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2500) "
                   "INSERT INTO n SELECT x FROM c"}};
    ComPtr<TTestDatabase> db = OpenStore(file);
    for (const LONG asked : {LONG{100000}, LONG{0x7FFFFFFF}})
        for (const bool knows : {true, false}) {
            SCOPED_TRACE(std::to_string(asked) + (knows ? " known" : " unknown"));
            ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT i FROM n ORDER BY i");
            static_cast<TTestRecordSet&>(*rs).knowsRowsAhead = knows;
            ASSERT_EQ(rs->raw_MoveNext(), S_OK);
            Variant rows;
            ASSERT_EQ(rs->raw_GetRows(Variant::FromI4(asked), &rows), S_OK);
            EXPECT_EQ(ShapeOf(rows).rows, 2499);
            EXPECT_EQ(Cell(rows, 0, 0), "I8:2");
            EXPECT_EQ(Cell(rows, 0, 2498), "I8:2500");
            EXPECT_TRUE(Eof(*rs));
        }
}

// The cell GetRows makes for each value a column can hold, by the column's declared type:
// exactly the field's own Value for that row (type, and text to the last code unit), as the
// field's type rules give it. The files are written as the sqlite3 shell writes them.
std::string Exact(const VARIANT& v) {
    char number[64];
    switch (v.vt) {
    case VT_R8: std::snprintf(number, sizeof number, "R8:%.17g", v.dblVal); return number;
    case VT_DATE: std::snprintf(number, sizeof number, "DATE:%.9f", v.date); return number;
    case VT_BSTR: {
        std::string text = ole::Utf8FromBstr(v.bstrVal);
        std::string shown;
        for (char c : text) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
        return "BSTR[" + std::to_string(SysStringLen(v.bstrVal)) + "]:" + shown;
    }
    case VT_ARRAY | VT_UI1: {
        std::string bytes;
        ole::VariantToBytes(v, bytes);
        return "BYTES:" + Hex(bytes);
    }
    default: return Describe(v);
    }
}

struct CellCase {
    const char* name;
    const char* declared; // the column's declared type
    const char* literal;  // the value as SQL writes it
    const char* cell;     // as Exact shows it
};

void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.name;
}

class GetRowsCellTest : public RecordSetTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(GetRowsCellTest, IsTheFieldsValueByItsTypeRule) {
    const CellCase& c = GetParam();
    // The value in the second row: the first is read and passed before it.
    TestFile file{{std::string("CREATE TABLE t (id INTEGER PRIMARY KEY, v ") + c.declared + ")",
                   "INSERT INTO t VALUES (1, NULL)",
                   std::string("INSERT INTO t VALUES (2, ") + c.literal + ")"}};
    ComPtr<TTestDatabase> db = OpenStore(file);
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT v, id FROM t");
    ASSERT_EQ(rs->raw_MoveNext(), S_OK);
    ComPtr<gdo::GFields> fields;
    ASSERT_EQ(rs->get_GFields(fields.out()), S_OK);
    ComPtr<gdo::GField> field;
    ASSERT_EQ(fields->get_Item(Variant::FromI4(0), field.out()), S_OK);
    Variant own;
    ASSERT_EQ(field->get_Value(&own), S_OK) << LastError().description;
    Variant rows;
    ASSERT_EQ(rs->raw_GetRows(Variant::FromI4(5), &rows), S_OK) << LastError().description;
    ASSERT_EQ(ShapeOf(rows).rows, 1);
    const LONG at[2] = {0, 0};
    Variant cell;
    ASSERT_EQ(SafeArrayGetElement(rows.parray, at, &cell), S_OK);
    EXPECT_EQ(Exact(cell), c.cell);
    EXPECT_EQ(Exact(cell), Exact(own)) << "GetRows gives the field's own value";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetRowsCellTest,
    ::testing::Values(
        CellCase{"Integer", "INTEGER", "42", "I8:42"},
        CellCase{"IntegerBeyond32Bits", "INTEGER", "-5000000000", "I8:-5000000000"},
        CellCase{"MediumIntIs32Bits", "MEDIUMINT", "7", "I4:7"},
        CellCase{"SmallInt", "SMALLINT", "-3", "I2:-3"}, CellCase{"Boolean", "BOOLEAN", "1", "BOOL:-1"},
        CellCase{"Real", "REAL", "2.5", "R8:2.5"}, CellCase{"RealWrittenAsInteger", "REAL", "3", "R8:3"},
        CellCase{"Text", "TEXT", "'Grundstück Nr. 17'", "BSTR[17]:Grundstück Nr. 17"},
        CellCase{"EmptyText", "TEXT", "''", "BSTR[0]:"},
        CellCase{"TextWithEmbeddedNul", "TEXT", "CAST(X'61006200' AS TEXT)", "BSTR[4]:a\\0b\\0"},
        CellCase{"TextBeyondTheBasicPlane", "TEXT", "'𝄞 Schlüssel'", "BSTR[12]:𝄞 Schlüssel"},
        CellCase{"TextWithSize", "VARCHAR(20)", "'Wien'", "BSTR[4]:Wien"},
        CellCase{"NumberInATextColumn", "TEXT", "17", "BSTR[2]:17"},
        CellCase{"TextInAnIntegerColumnAsStored", "INTEGER", "'abc'", "BSTR[3]:abc"},
        CellCase{"Blob", "BLOB", "X'00FF10'", "BYTES:00FF10"},
        CellCase{"NullInteger", "INTEGER", "NULL", "NULL"}, CellCase{"NullReal", "REAL", "NULL", "NULL"},
        CellCase{"NullText", "TEXT", "NULL", "NULL"}, CellCase{"NullBlob", "BLOB", "NULL", "NULL"},
        CellCase{"NullDate", "DATE", "NULL", "NULL"},
        CellCase{"Date", "DATE", "'2024-02-29'", "DATE:45351.000000000"},
        CellCase{"DateTime", "DATETIME", "'2024-02-29T12:30:00.000Z'", "DATE:45351.520833333"},
        CellCase{"OtherTextInADateColumnAsStored", "DATE", "'kein Datum'", "BSTR[10]:kein Datum"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz::test
