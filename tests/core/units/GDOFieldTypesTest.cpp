// Store column types to GDO field types, per kind of store; GDO fields to column texts, per
// SQL dialect (golden texts, and the GeoPackage texts run by SQLite and read back by GDAL);
// and the field lookups by name.
#include "core/fields/GDOFieldTypes.h"

#include "platform/ado/AdoTypes.h"
#include "platform/ado/AdoValue.h"
#include "platform/ado/Recordset.h"
#include "platform/dac/MemoryTable.h"
#include "platform/dac/Query.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/rtl/Exception.h"
#include "tests/core/units/CaseName.h"
#include "tests/core/units/FakeGField.h"
#include "tests/platform/dac/TempFolder.h"
#include "tests/support/Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qz {

// A mapping result as a failure shows it (found by argument-dependent lookup, so here).
void PrintTo(const TGDOFieldType& t, std::ostream* os) {
    *os << "{type " << t.Type << ", size " << t.Size << ", attributes " << t.Attributes << "}";
}

namespace {

namespace T = gdo::GdoType;
using dac::FieldKind;
using test::FakeGField;
using test::FieldValues;

// A long binary of size 0 with attributes 34. The cases below expect it for every kind a mapper
// has no richer type for: AutoInc, Blob, Object and Unknown in all three stores, and on Oracle
// also WideString, Memo, Guid and Byte.
constexpr TGDOFieldType kBinary{T::LongBinary, 0, 34};

// ---- ADO ------------------------------------------------------------------------

struct AdoCase {
    const char* name;
    ado::DataTypeEnum type;
    int32_t size;
    // Precision and scale matter only to the numeric cases. Scale is -1 in all the others and is
    // passed to DescribeType unchanged.
    int precision;
    int scale;
    // Set after DescribeType, so it overrides whatever that description chose.
    bool autoIncrement;
    TGDOFieldType expected;
};

void PrintTo(const AdoCase& c, std::ostream* os) {
    *os << c.name;
}

class AdoTypeTest : public ::testing::TestWithParam<AdoCase> {};

TEST_P(AdoTypeTest, MapsTheAdoTypeWithItsAutoIncrementProperty) {
    const AdoCase& c = GetParam();
    // Builds a one-column recordset with no rows, so the mapper reads a real ADO Field rather than
    // a bare description.
    ado::FieldInfo info = ado::DescribeType(c.type, c.size, c.precision, c.scale);
    info.name = "F";
    info.autoIncrement = c.autoIncrement;
    const auto rs = ado::Recordset::FromRows({info}, {});
    EXPECT_EQ(GetGDOFieldTypeADO(rs->Fields().Item(0)), c.expected);
}

// Text of size 255 stays Text, while 256 becomes Memo keeping its size; the long text types get
// Memo with size 536870910. Numeric with scale 0 gives Long up to precision 9; precision 10 or any
// scale above 0 gives Double. Auto-increment only changes the attributes: 33 becomes 17 for
// Counter, 34 becomes 18 for text and binary.
INSTANTIATE_TEST_SUITE_P(
    Types, AdoTypeTest,
    ::testing::Values(
        AdoCase{"SmallInt", ado::adSmallInt, 0, 0, -1, false, {T::Integer, 2, 33}},
        AdoCase{"TinyInt", ado::adTinyInt, 0, 0, -1, false, {T::Integer, 2, 33}},
        AdoCase{"UnsignedSmallInt", ado::adUnsignedSmallInt, 0, 0, -1, false, {T::Integer, 2, 33}},
        AdoCase{"Integer", ado::adInteger, 0, 0, -1, false, {T::Long, 4, 33}},
        AdoCase{"Counter", ado::adInteger, 0, 0, -1, true, {T::Long, 4, 17}},
        AdoCase{"UnsignedInt", ado::adUnsignedInt, 0, 0, -1, false, {T::Long, 4, 33}},
        AdoCase{"Single", ado::adSingle, 0, 0, -1, false, {T::Single, 4, 33}},
        AdoCase{"Double", ado::adDouble, 0, 0, -1, false, {T::Double, 8, 33}},
        AdoCase{"Decimal", ado::adDecimal, 0, 0, -1, false, {T::Double, 8, 33}},
        AdoCase{"BigInt", ado::adBigInt, 0, 0, -1, false, {T::Double, 8, 33}},
        AdoCase{"UnsignedBigInt", ado::adUnsignedBigInt, 0, 0, -1, false, {T::Double, 8, 33}},
        AdoCase{"Currency", ado::adCurrency, 0, 0, -1, false, {T::Currency, 8, 33}},
        AdoCase{"Date", ado::adDate, 0, 0, -1, false, {T::Date, 8, 33}},
        AdoCase{"DBDate", ado::adDBDate, 0, 0, -1, false, {T::Date, 8, 33}},
        AdoCase{"DBTime", ado::adDBTime, 0, 0, -1, false, {T::Date, 8, 33}},
        AdoCase{"DBTimeStamp", ado::adDBTimeStamp, 0, 0, -1, false, {T::Date, 8, 33}},
        AdoCase{"Text255", ado::adVarWChar, 255, 0, -1, false, {T::Text, 255, 34}},
        AdoCase{"Text256", ado::adVarWChar, 256, 0, -1, false, {T::Memo, 256, 34}},
        AdoCase{"Bstr", ado::adBSTR, 0, 0, -1, false, {T::Text, 255, 34}},
        AdoCase{"Char", ado::adChar, 10, 0, -1, false, {T::Text, 10, 34}},
        AdoCase{"WChar", ado::adWChar, 300, 0, -1, false, {T::Memo, 300, 34}},
        AdoCase{"VarChar", ado::adVarChar, 50, 0, -1, false, {T::Text, 50, 34}},
        AdoCase{"LongVarChar", ado::adLongVarChar, 0, 0, -1, false, {T::Memo, 536870910, 34}},
        AdoCase{"Memo", ado::adLongVarWChar, 0, 0, -1, false, {T::Memo, 536870910, 34}},
        AdoCase{"AutoIncrementText", ado::adVarWChar, 20, 0, -1, true, {T::Text, 20, 18}},
        AdoCase{"Boolean", ado::adBoolean, 0, 0, -1, false, {T::Boolean, 1, 33}},
        AdoCase{"UnsignedTinyInt", ado::adUnsignedTinyInt, 0, 0, -1, false, {T::Byte, 1, 33}},
        AdoCase{"Guid", ado::adGUID, 0, 0, -1, false, {T::Guid, 38, 33}},
        AdoCase{"NumericScale0", ado::adNumeric, 0, 9, 0, false, {T::Long, 4, 33}},
        AdoCase{"NumericScale2", ado::adNumeric, 0, 9, 2, false, {T::Double, 8, 33}},
        AdoCase{"NumericTenDigits", ado::adNumeric, 0, 10, 0, false, {T::Double, 8, 33}},
        AdoCase{"VarNumericScale0", ado::adVarNumeric, 0, 5, 0, false, {T::Long, 4, 33}},
        AdoCase{"Binary", ado::adBinary, 16, 0, -1, false, {T::LongBinary, 0, 34}},
        AdoCase{"LongBinary", ado::adLongVarBinary, 0, 0, -1, false, {T::LongBinary, 0, 34}},
        AdoCase{"Variant", ado::adVariant, 0, 0, -1, false, {T::LongBinary, 0, 34}},
        AdoCase{"AutoIncrementBinary", ado::adVarBinary, 0, 0, -1, true, {T::LongBinary, 0, 18}}),
    test::CaseName<AdoCase>);

// ---- datasets: SQL Server, GeoPackage, Oracle ---------------------------------------

struct KindCase {
    // One field description with the result each store's mapper must give it: ms for SQL Server,
    // gp for GeoPackage, ora for Oracle.
    const char* name;
    FieldKind kind;
    int size;
    const char* fieldName;
    // Marks the field as a row-id alias. Only GeoPackage treats it differently: in RowId it gets
    // Long 4 where the same LargeInt otherwise maps to Double 8.
    bool rowId;
    TGDOFieldType ms, gp, ora;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class DataSetKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(DataSetKindTest, MapsTheKindPerStore) {
    const KindCase& c = GetParam();
    // The table only owns the Field built at index 0; it holds no rows and is never opened.
    dac::MemoryTable owner;
    dac::FieldDef def;
    def.name = c.fieldName;
    def.kind = c.kind;
    def.size = c.size;
    def.rowIdAlias = c.rowId;
    const dac::Field field(owner, 0, def);
    EXPECT_EQ(GetGDOFieldTypeMS(field), c.ms) << "SQL Server";
    EXPECT_EQ(GetGDOFieldTypeGP(field), c.gp) << "GeoPackage";
    // The Oracle mapper also takes the kind separately, and it is given the same kind the
    // definition holds.
    EXPECT_EQ(GetGDOFieldTypeOra(field, c.kind), c.ora) << "Oracle";
}

// GeoPackage maps every string kind to Memo of 4000, whatever size the field declares.
constexpr TGDOFieldType kGPText{T::Memo, 4000, 34};

// SQL Server maps a Memo to Text of size 0, and a String above 255 to Memo keeping its size. A
// Guid field named RowGuid gets attributes 33; any other Guid name gets 1. On Oracle both Guids
// fall back to kBinary.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DataSetKindTest,
    ::testing::Values(
        KindCase{
            "String255", FieldKind::String, 255, "s", false, {T::Text, 255, 34}, kGPText, {T::Text, 255, 34}},
        KindCase{
            "String256", FieldKind::String, 256, "s", false, {T::Memo, 256, 34}, kGPText, {T::Memo, 256, 34}},
        KindCase{"WideString", FieldKind::WideString, 50, "s", false, {T::Text, 50, 34}, kGPText, kBinary},
        KindCase{"Memo", FieldKind::Memo, 0, "s", false, {T::Text, 0, 34}, kGPText, kBinary},
        KindCase{"SmallInt",
                 FieldKind::SmallInt,
                 0,
                 "n",
                 false,
                 {T::Integer, 2, 33},
                 {T::Integer, 2, 33},
                 {T::Integer, 2, 33}},
        KindCase{"Word",
                 FieldKind::Word,
                 0,
                 "n",
                 false,
                 {T::Integer, 2, 33},
                 {T::Integer, 2, 33},
                 {T::Integer, 2, 33}},
        KindCase{"Integer",
                 FieldKind::Integer,
                 0,
                 "n",
                 false,
                 {T::Long, 4, 33},
                 {T::Long, 4, 33},
                 {T::Long, 4, 33}},
        KindCase{"LargeInt",
                 FieldKind::LargeInt,
                 0,
                 "n",
                 false,
                 {T::Double, 8, 33},
                 {T::Double, 8, 33},
                 {T::Double, 8, 33}},
        KindCase{"RowId",
                 FieldKind::LargeInt,
                 0,
                 "fid",
                 true,
                 {T::Double, 8, 33},
                 {T::Long, 4, 33},
                 {T::Double, 8, 33}},
        KindCase{"Boolean",
                 FieldKind::Boolean,
                 0,
                 "b",
                 false,
                 {T::Boolean, 1, 33},
                 {T::Boolean, 1, 33},
                 {T::Boolean, 1, 33}},
        KindCase{"Float",
                 FieldKind::Float,
                 0,
                 "f",
                 false,
                 {T::Double, 8, 33},
                 {T::Double, 8, 33},
                 {T::Double, 8, 33}},
        KindCase{"Currency",
                 FieldKind::Currency,
                 0,
                 "c",
                 false,
                 {T::Currency, 8, 33},
                 {T::Currency, 8, 33},
                 {T::Currency, 8, 33}},
        KindCase{
            "Date", FieldKind::Date, 0, "d", false, {T::Date, 8, 33}, {T::Date, 8, 33}, {T::Date, 8, 33}},
        KindCase{
            "Time", FieldKind::Time, 0, "d", false, {T::Date, 8, 33}, {T::Date, 8, 33}, {T::Date, 8, 33}},
        KindCase{"DateTime",
                 FieldKind::DateTime,
                 0,
                 "d",
                 false,
                 {T::Date, 8, 33},
                 {T::Date, 8, 33},
                 {T::Date, 8, 33}},
        KindCase{"RowGuidAnyCase",
                 FieldKind::Guid,
                 38,
                 "RowGuid",
                 false,
                 {T::Guid, 38, 33},
                 {T::Guid, 38, 33},
                 kBinary},
        KindCase{"OtherGuid",
                 FieldKind::Guid,
                 38,
                 "ObjektGuid",
                 false,
                 {T::Guid, 38, 1},
                 {T::Guid, 38, 1},
                 kBinary},
        KindCase{"Byte", FieldKind::Byte, 0, "b", false, {T::Byte, 1, 33}, {T::Byte, 1, 33}, kBinary},
        KindCase{"AutoInc", FieldKind::AutoInc, 0, "IndexID", false, kBinary, kBinary, kBinary},
        KindCase{"Blob", FieldKind::Blob, 0, "g", false, kBinary, kBinary, kBinary},
        KindCase{"Object", FieldKind::Object, 0, "g", false, kBinary, kBinary, kBinary},
        KindCase{"Unknown", FieldKind::Unknown, 0, "x", false, kBinary, kBinary, kBinary}),
    test::CaseName<KindCase>);

// ---- column definitions ---------------------------------------------------------

struct DefinitionCase {
    const char* name;
    // The field is described by value, and each run wraps it in a new FakeGField.
    FieldValues field;
    const char* ms;
    const char* gp;
    const char* ora;
};

void PrintTo(const DefinitionCase& c, std::ostream* os) {
    *os << c.name;
}

class FeldDefinitionTest : public ::testing::TestWithParam<DefinitionCase> {};

TEST_P(FeldDefinitionTest, GoldenTextPerDialect) {
    const DefinitionCase& c = GetParam();
    const auto field = ole::MakeComObject<FakeGField>(c.field);
    // All three generators read the same field, so the dialects differ only in their own rules.
    EXPECT_EQ(GetFeldDefinitionMS(field.get()), c.ms) << "SQL Server";
    EXPECT_EQ(GetFeldDefinitionGP(field.get()), c.gp) << "GeoPackage";
    EXPECT_EQ(GetFeldDefinitionOra(field.get()), c.ora) << "Oracle";
}

// Positional builder for FieldValues. Its attributes default to 33, not the 34 a bare FieldValues
// starts with.
FieldValues F(const char* name, int32_t type, int32_t size = 0, int32_t attributes = 33,
              bool required = false, const char* defaultValue = "", int32_t subType = 0) {
    return FieldValues{name, type, size, attributes, required, defaultValue, subType};
}

// SQL Server upper-cases names, while GeoPackage and Oracle keep their case. Names with a blank, a
// quote or an umlaut are double-quoted with inner quotes doubled, as in "A""B". Defaults are
// single-quoted with inner quotes doubled, so 0'); DROP TABLE t; -- stays a single literal. With
// attributes 17, SQL Server adds NOT NULL IDENTITY (1, 1) even when the field is not required.
// GeoPackage writes INTEGER PRIMARY KEY AUTOINCREMENT whatever the type and drops the default.
// Oracle writes no key at all.
INSTANTIATE_TEST_SUITE_P(
    Fields, FeldDefinitionTest,
    ::testing::Values(
        DefinitionCase{"RequiredTextWithDefault", F("name", T::Text, 50, 34, true, "x"),
                       "NAME NVARCHAR(50) NOT NULL DEFAULT 'x'", "name TEXT NOT NULL DEFAULT 'x'",
                       "name VARCHAR2(50) NOT NULL DEFAULT 'x'"},
        DefinitionCase{"AutoIncrementLong", F("id", T::Long, 4, 17, true), "ID INT NOT NULL IDENTITY (1, 1)",
                       "id INTEGER PRIMARY KEY AUTOINCREMENT", "id NUMBER(10,0) NOT NULL"},
        DefinitionCase{"AutoIncrementOfAnotherType", F("id", T::Double, 8, 17, false, "1"),
                       "ID FLOAT NOT NULL IDENTITY (1, 1)", "id INTEGER PRIMARY KEY AUTOINCREMENT",
                       "id FLOAT DEFAULT '1'"},
        DefinitionCase{"DefaultWithQuote", F("Note", T::Text, 20, 34, false, "it's"),
                       "NOTE NVARCHAR(20) DEFAULT 'it''s'", "Note TEXT DEFAULT 'it''s'",
                       "Note VARCHAR2(20) DEFAULT 'it''s'"},
        DefinitionCase{
            "DefaultThatTriesToEndTheStatement", F("n", T::Long, 4, 33, false, "0'); DROP TABLE t; --"),
            "N INT DEFAULT '0''); DROP TABLE t; --'", "n MEDIUMINT DEFAULT '0''); DROP TABLE t; --'",
            "n NUMBER(10,0) DEFAULT '0''); DROP TABLE t; --'"},
        DefinitionCase{"DateKeepsItsTime", F("since", T::Date, 8), "SINCE DATETIME", "since DATETIME",
                       "since DATE"},
        DefinitionCase{"TextOfNoSize", F("t", T::Text, 0, 34), "T NVARCHAR(max)", "t TEXT", "t CLOB"},
        DefinitionCase{"TextOf4000", F("t", T::Text, 4000, 34), "T NVARCHAR(4000)", "t TEXT",
                       "t VARCHAR2(4000)"},
        DefinitionCase{"TextOver4000", F("t", T::Text, 4001, 34), "T NVARCHAR(max)", "t TEXT", "t CLOB"},
        DefinitionCase{"TextOfNegativeSize", F("t", T::Text, -1, 34), "T NVARCHAR(max)", "t TEXT", "t CLOB"},
        DefinitionCase{"Boolean", F("b", T::Boolean, 1), "B SMALLINT", "b BOOLEAN", "b NUMBER(1,0)"},
        DefinitionCase{"Byte", F("b", T::Byte, 1), "B TINYINT", "b SMALLINT", "b NUMBER(3,0)"},
        DefinitionCase{"Integer", F("i", T::Integer, 2), "I SMALLINT", "i SMALLINT", "i NUMBER(5,0)"},
        DefinitionCase{"Long", F("l", T::Long, 4), "L INT", "l MEDIUMINT", "l NUMBER(10,0)"},
        DefinitionCase{"Currency", F("c", T::Currency, 8), "C MONEY", "c DOUBLE", "c VARCHAR2(8)"},
        DefinitionCase{"Single", F("s", T::Single, 4), "S REAL", "s FLOAT", "s FLOAT"},
        DefinitionCase{"Double", F("d", T::Double, 8), "D FLOAT", "d DOUBLE", "d FLOAT"},
        DefinitionCase{"LongBinary", F("x", T::LongBinary, 0, 34), "X VARBINARY(max)", "x BLOB", "x BLOB"},
        DefinitionCase{"Memo", F("m", T::Memo, 0, 34), "M NVARCHAR(max)", "m TEXT", "m CLOB"},
        DefinitionCase{"Guid", F("g", T::Guid, 38, 1), "G UNIQUEIDENTIFIER", "g TEXT", "g VARCHAR2(32)"},
        DefinitionCase{"Areal", F("geom", T::SpatialGeometry, 0, 34, false, "", 2), "GEOM GEOMETRY",
                       "geom MULTIPOLYGON", "geom MDSYS.SDO_GEOMETRY"},
        DefinitionCase{"Linear", F("geom", T::SpatialGeometry, 0, 34, false, "", 1), "GEOM GEOMETRY",
                       "geom MULTILINESTRING", "geom MDSYS.SDO_GEOMETRY"},
        DefinitionCase{"GeometryOfNoMultiType", F("geom", T::SpatialGeometry, 0, 34, false, "", 99),
                       "GEOM GEOMETRY", "geom", "geom MDSYS.SDO_GEOMETRY"},
        DefinitionCase{"Graphic", F("geom", T::GraphicGeometry, 0, 34), "GEOM GEOMETRY", "geom GEOMETRY",
                       "geom MDSYS.SDO_GEOMETRY"},
        DefinitionCase{"UnknownType", F("u", 9, 0, 34, true), "U NOT NULL", "u NOT NULL", "u NOT NULL"},
        DefinitionCase{"NameWithBlank", F("my field", T::Long, 4), R"("MY FIELD" INT)",
                       R"("my field" MEDIUMINT)", R"("my field" NUMBER(10,0))"},
        DefinitionCase{"NameWithQuote", F(R"(a"b)", T::Long, 4), R"("A""B" INT)", R"("a""b" MEDIUMINT)",
                       R"("a""b" NUMBER(10,0))"},
        DefinitionCase{"NameWithUmlaut", F("Fläche", T::Double, 8), R"("FLÄCHE" FLOAT)", R"("Fläche" DOUBLE)",
                       R"("Fläche" FLOAT)"}),
    test::CaseName<DefinitionCase>);

TEST(FeldDefinition, FailuresOfTheFieldAndNamelessFieldsRaise) {
    const auto broken = ole::MakeComObject<FakeGField>(F("x", T::Long, 4));
    // Every getter that goes through Out or Text now returns E_FAIL, and each generator turns that
    // into an EOleException.
    broken->failing = true;
    EXPECT_THROW(GetFeldDefinitionMS(broken.get()), EOleException);
    EXPECT_THROW(GetFeldDefinitionGP(broken.get()), EOleException);
    EXPECT_THROW(GetFeldDefinitionOra(broken.get()), EOleException);
    const auto nameless = ole::MakeComObject<FakeGField>(F("", T::Long, 4));
    // Only the GeoPackage generator is checked for a field with no name, and it raises
    // EConvertError.
    EXPECT_THROW(GetFeldDefinitionGP(nameless.get()), EConvertError);
}

// The GeoPackage texts as SQLite runs them: every column reads back as the GDO type it was
// made for (or the GeoPackage form of it), a date keeps its time, and the key numbers itself.
TEST(FeldDefinition, GeoPackageColumnsRoundTripThroughSQLite) {
    // A column definition to write, and the type GetGDOFieldTypeGP must read back from the table
    // SQLite made.
    struct Column {
        FieldValues field;
        TGDOFieldType readBack;
    };
    // Read-backs differ from the definitions where GeoPackage has no closer type. Byte becomes
    // Integer 2, Currency and Single become Double 8, every text becomes Memo 4000, and geometry
    // becomes long binary. The key reads back with attributes 33, not 17.
    const std::vector<Column> columns = {
        {F("id", T::Long, 4, 17, true), {T::Long, 4, 33}},
        {F("flag", T::Boolean, 1), {T::Boolean, 1, 33}},
        {F("small", T::Byte, 1), {T::Integer, 2, 33}},
        {F("count16", T::Integer, 2), {T::Integer, 2, 33}},
        {F("count32", T::Long, 4), {T::Long, 4, 33}},
        {F("price", T::Currency, 8), {T::Double, 8, 33}},
        {F("ratio", T::Single, 4), {T::Double, 8, 33}},
        {F("area", T::Double, 8, 33, true, "0"), {T::Double, 8, 33}},
        {F("since", T::Date, 8), {T::Date, 8, 33}},
        {F("my name", T::Text, 40, 34, false, "it's"), {T::Memo, 4000, 34}},
        {F("note", T::Memo, 0, 34), {T::Memo, 4000, 34}},
        {F("raw", T::LongBinary, 0, 34), {T::LongBinary, 0, 34}},
        {F("geom", T::SpatialGeometry, 0, 34, false, "", 2), {T::LongBinary, 0, 34}},
    };
    // Columns are joined by commas in declaration order, so field i of SELECT * is columns[i].
    std::string ddl = "CREATE TABLE parcels(";
    for (std::size_t i = 0; i < columns.size(); ++i)
        ddl += (i ? "," : "") + GetFeldDefinitionGP(ole::MakeComObject<FakeGField>(columns[i].field).get());
    ddl += ")";

    dac::test::TempFolder dir;
    dac::SQLiteConnection conn(dir.File("round.gpkg"));
    conn.Connect();
    ASSERT_NO_THROW(conn.ExecSQL(ddl)) << ddl;
    // Only three columns get values. id is filled in by the autoincrement key, and price, having
    // no default, stays null.
    conn.ExecSQL("INSERT INTO parcels (count32, area, \"my name\") VALUES (7, 1.5, 'a')");

    dac::Query q(conn);
    q.SQL().Add("SELECT * FROM parcels");
    q.Open();
    // ASSERT keeps the loop below from indexing past the fields if the count differs.
    ASSERT_EQ(q.FieldCount(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
        EXPECT_EQ(GetGDOFieldTypeGP(q.Fields(i)), columns[i].readBack) << columns[i].field.Name;
    // The first row inserted into the empty table receives key 1.
    EXPECT_EQ(q.FieldByName("id").AsInteger(), 1) << "the key numbers itself";
    EXPECT_EQ(q.FieldByName("my name").AsString(), "a");
    EXPECT_TRUE(q.FieldByName("price").IsNull());

    const double stamp = 45554.75; // 2024-09-19 18:00
    q.Edit();
    q.FieldByName("since").SetAsDateTime(stamp);
    q.Post();
    // Closing and reopening makes the next read come from the database file, not from the edit
    // buffer.
    q.Close();
    q.Open();
    EXPECT_DOUBLE_EQ(q.FieldByName("since").AsDateTime(), stamp) << "the time of day stays";

    dac::Query dflt(conn);
    dflt.SQL().Add("SELECT dflt_value FROM pragma_table_info('parcels') WHERE name = 'my name'");
    dflt.Open();
    EXPECT_EQ(dflt.Fields(0).AsString(), "'it''s'");
}

// GDAL reads the column types by the GeoPackage standard: a Long is a 32-bit Integer, a
// Double a 64-bit Real, a date a DateTime.
TEST(FeldDefinition, GdalReadsTheGeoPackageTypesAsMeant) {
    // Checked through the shell; without ogr2ogr on the PATH the test is skipped, not failed.
    if (test::RunShell("command -v ogr2ogr").exitCode != 0) GTEST_SKIP() << "GDAL is not installed";
    dac::test::TempFolder dir;
    const std::string gpkg = dir.File("types.gpkg");
    // An empty GeoPackage made by GDAL itself, to which the table is added.
    std::ofstream(dir.File("seed.geojson")) << R"({"type":"FeatureCollection","features":[]})";
    // Converting an empty FeatureCollection lets GDAL write the GeoPackage tables, gpkg_contents
    // among them, which the INSERT below needs.
    const test::ProcessResult made =
        test::RunProcess({"ogr2ogr", "-f", "GPKG", gpkg, dir.File("seed.geojson")});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::string ddl = "CREATE TABLE t(";
    const std::vector<FieldValues> fields = {F("id", T::Long, 4, 17),     F("flag", T::Boolean, 1),
                                             F("count16", T::Integer, 2), F("count32", T::Long, 4),
                                             F("ratio", T::Single, 4),    F("area", T::Double, 8),
                                             F("since", T::Date, 8),      F("name", T::Text, 40, 34)};
    for (std::size_t i = 0; i < fields.size(); ++i)
        ddl += (i ? "," : "") + GetFeldDefinitionGP(ole::MakeComObject<FakeGField>(fields[i]).get());
    ddl += ")";
    {
        // Scoped so the connection closes before ogrinfo opens the same file.
        dac::SQLiteConnection conn(gpkg);
        conn.Connect();
        conn.ExecSQL(ddl);
        // Registering t in gpkg_contents as attributes is what makes GDAL list it as a layer.
        conn.ExecSQL(
            "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('t', 'attributes', 't')");
    }
    // Keeping stderr apart leaves only ogrinfo's listing in output, and lets a failure show the
    // error stream.
    test::ProcessOptions apart;
    apart.mergeErrors = false;
    // -so prints only the layer summary: the FID column and one line per field.
    const test::ProcessResult listed = test::RunProcess({"ogrinfo", "-so", gpkg, "t"}, apart);
    ASSERT_EQ(listed.exitCode, 0) << listed.error;
    const std::string& info = listed.output;
    using ::testing::HasSubstr;
    EXPECT_THAT(info, HasSubstr("FID Column = id"));
    EXPECT_THAT(info, HasSubstr("flag: Integer(Boolean)"));
    EXPECT_THAT(info, HasSubstr("count16: Integer(Int16)"));
    // The blank before the parenthesis matches a plain Integer, not one with a subtype or a 64-bit
    // width; the same holds for area's plain Real.
    EXPECT_THAT(info, HasSubstr("count32: Integer ("));
    EXPECT_THAT(info, HasSubstr("ratio: Real(Float32)"));
    EXPECT_THAT(info, HasSubstr("area: Real ("));
    EXPECT_THAT(info, HasSubstr("since: DateTime"));
    EXPECT_THAT(info, HasSubstr("name: String"));
}

// ---- lookups by name ---------------------------------------------------------

TEST(FieldIndex, ExactNameFirstMatchFromZero) {
    // The duplicate Name and the case variants show the match is exact and the first match wins:
    // Name gives 1, not 3.
    const std::vector<std::string> names = {"ID", "Name", "name", "Name"};

    const auto gfields = ole::MakeComObject<test::FakeGFields>(names);
    EXPECT_EQ(GetGFieldIndex(gfields.get(), "ID"), 0);
    EXPECT_EQ(GetGFieldIndex(gfields.get(), "Name"), 1);
    EXPECT_EQ(GetGFieldIndex(gfields.get(), "name"), 2);
    // No match, including the empty name, gives -1.
    EXPECT_EQ(GetGFieldIndex(gfields.get(), "NAME"), -1);
    EXPECT_EQ(GetGFieldIndex(gfields.get(), ""), -1);

    std::vector<ado::FieldInfo> infos;
    for (const std::string& n : names) {
        // Integer columns suffice, since the lookup reads only names.
        infos.push_back(ado::DescribeType(ado::adInteger));
        infos.back().name = n;
    }
    const auto rs = ado::Recordset::FromRows(infos, {});
    EXPECT_EQ(GetADOFieldIndex(rs->Fields(), "Name"), 1);
    EXPECT_EQ(GetADOFieldIndex(rs->Fields(), "name"), 2);
    EXPECT_EQ(GetADOFieldIndex(rs->Fields(), "NAME"), -1);

    dac::MemoryTable table;
    // Only the first three names go in, leaving out the duplicate Name.
    for (std::size_t i = 0; i < 3; ++i) table.FieldDefs().Add(names[i], FieldKind::Integer);
    table.CreateDataSet();
    EXPECT_EQ(GetTFieldIndex(table, "Name"), 1);
    EXPECT_EQ(GetTFieldIndex(table, "name"), 2);
    EXPECT_EQ(GetTFieldIndex(table, "NAME"), -1);
}

// A column's description is updatable exactly when its attributes carry the updatable bit,
// whatever else they carry; name and source field are one.
TEST(FieldBasicAtt, UpdatableFollowsTheAttributes) {
    namespace A = gdo::GdoAttribute;
    // Each case gives an attribute set and whether the description must come out updatable.
    const struct {
        const char* name;
        int32_t attributes;
        bool updatable;
    } cases[] = {
        {"fixed", A::FixedField, false},
        {"variable", A::VariableField, false},
        {"autoIncrement", A::FixedField | A::AutoIncrField, false},
        {"updatableFixed", A::FixedField | A::UpdatableField, true},
        {"updatableVariable", A::VariableField | A::UpdatableField, true},
        {"updatableOnly", A::UpdatableField, true},
    };
    for (const auto& c : cases) {
        // Only the attributes vary between cases. The name is passed once and must serve as both
        // Name and SourceField.
        const TFieldBasicAtt att = FieldBasicAtt("Flaeche", "db", "Parzellen", {T::Double, 8, c.attributes});
        EXPECT_EQ(att.FieldDataUpdatable, c.updatable) << c.name;
        EXPECT_EQ(att.FieldAttributes, c.attributes) << c.name;
        EXPECT_EQ(att.Name, "Flaeche") << c.name;
        EXPECT_EQ(att.SourceField, "Flaeche") << c.name;
        EXPECT_EQ(att.SourceTable, "Parzellen") << c.name;
        EXPECT_EQ(att.FieldType, T::Double) << c.name;
        // Required comes out false in every case, whatever the attributes.
        EXPECT_FALSE(att.FieldRequired) << c.name;
    }
}

} // namespace
} // namespace qz
