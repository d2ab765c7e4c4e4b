// The in-memory metadata tables: columns in order with their kinds, sizes and required
// flags, GCoordSystem against the host's own list of its 119 columns, rows that stay, and
// what the SQL Server type mapping makes of the columns.
#include "core/metadata/MetadataTableLayouts.h"

#include "core/fields/GDOFieldTypes.h"
#include "host/geometry/CoordSystemColumns.h"
#include "platform/gdo/GdoTypes.h"
#include "tests/core/units/CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qz {
namespace {

using dac::FieldKind;

// One expected column of a layout, compared field by field against the table's Field at the same
// position; size is 0 for every non-string kind listed below.
struct Column {
    const char* name;
    FieldKind kind;
    int size;
    bool required;
};

// One table under test: the name labels the case, make builds a fresh table, and columns holds the
// expected fields in their exact positional order.
struct LayoutCase {
    const char* name;
    std::function<std::unique_ptr<dac::MemoryTable>()> make;
    std::vector<Column> columns;
};

// Without this overload gtest would print the struct, std::function member included, as raw bytes;
// this prints only the case name.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Each factory must hand back a table that is already active and holds no records, with exactly
// the listed columns in order.
TEST_P(LayoutTest, ColumnsInOrderWithKindSizeAndRequiredFlag) {
    const std::unique_ptr<dac::MemoryTable> table = GetParam().make();
    ASSERT_TRUE(table->Active());
    EXPECT_EQ(table->RecordCount(), 0);
    const std::vector<Column>& columns = GetParam().columns;
    // ASSERT rather than EXPECT because the loop below indexes Fields(i) up to columns.size(); a
    // shorter table would otherwise be read past its last field.
    ASSERT_EQ(table->FieldCount(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const dac::Field& f = table->Fields(i);
        // The streamed index or column name labels a failure, so a mismatch in a long layout
        // points at its position.
        EXPECT_EQ(f.FieldName(), columns[i].name) << i;
        EXPECT_EQ(f.DataType(), columns[i].kind) << columns[i].name;
        EXPECT_EQ(f.Size(), columns[i].size) << columns[i].name;
        EXPECT_EQ(f.Required(), columns[i].required) << columns[i].name;
    }
}

// Only GAliasTable's two columns and GFeatures' FeatureName are required; FieldLookup's IndexID is
// the one AutoInc column, and AttributeProperties ends with the one SmallInt column.
// test::CaseName is passed as gtest's name generator for the instantiated tests.
INSTANTIATE_TEST_SUITE_P(Tables, LayoutTest,
                         ::testing::Values(LayoutCase{"GAliasTable",
                                                      ErzeugeGAliasTableVT,
                                                      {{"TableType", FieldKind::String, 255, true},
                                                       {"TableName", FieldKind::String, 255, true}}},
                                           LayoutCase{
                                               "GFeatures",
                                               ErzeugeGFeaturesVT,
                                               {{"FeatureName", FieldKind::String, 255, true},
                                                {"GeometryType", FieldKind::Integer, 0, false},
                                                {"PrimaryGeometryFieldName", FieldKind::String, 255, false},
                                                {"FeatureDescription", FieldKind::String, 255, false}}},
                                           LayoutCase{"FieldLookup",
                                                      ErzeugeFieldLookupVT,
                                                      {{"IndexID", FieldKind::AutoInc, 0, false},
                                                       {"FeatureName", FieldKind::String, 255, false},
                                                       {"FieldName", FieldKind::String, 255, false}}},
                                           LayoutCase{"GeometryProperties",
                                                      ErzeugeGeometryPropertiesVT,
                                                      {{"PrimaryGeometryFlag", FieldKind::Boolean, 0, false},
                                                       {"GeometryType", FieldKind::Integer, 0, false},
                                                       {"GCoordSystemGUID", FieldKind::String, 255, false},
                                                       {"FieldDescription", FieldKind::String, 255, false},
                                                       {"IndexID", FieldKind::Integer, 0, false}}},
                                           LayoutCase{"AttributeProperties",
                                                      ErzeugeAttributePropertiesVT,
                                                      {{"IsKeyField", FieldKind::Boolean, 0, false},
                                                       {"FieldDescription", FieldKind::String, 255, false},
                                                       {"IndexID", FieldKind::Integer, 0, false},
                                                       {"FieldFormat", FieldKind::String, 255, false},
                                                       {"FieldType", FieldKind::Integer, 0, false},
                                                       {"IsFieldDisplayable", FieldKind::Boolean, 0, false},
                                                       {"FieldPrecision", FieldKind::SmallInt, 0, false}}}),
                         test::CaseName<LayoutCase>);

// Maps the host's variant type to the field kind the table should report, e.g. VT_R8 gives Float;
// only these four types are mapped, and any other type yields Unknown, which then has to match the
// table's kind as well.
FieldKind KindOf(VARTYPE type) {
    switch (type) {
    case VT_BSTR: return FieldKind::String;
    case VT_I4: return FieldKind::Integer;
    case VT_I2: return FieldKind::SmallInt;
    case VT_R8: return FieldKind::Float;
    default: return FieldKind::Unknown;
    }
}

// Every one of the 119 coordinate-system columns is checked against the host's list at the same
// position for name, kind and size; only position 0 may be required.
TEST(GCoordSystemLayout, TheHostsColumnsInItsOrderOnlyCSGUIDRequired) {
    const std::unique_ptr<dac::MemoryTable> table = ErzeugeGCoordSystemVT();
    const auto host = host::CoordSystemColumns();
    // Both counts are asserted first so that Fields(i) and host[i] stay in range in the loop.
    ASSERT_EQ(table->FieldCount(), 119u);
    ASSERT_EQ(host.size(), 119u);
    for (std::size_t i = 0; i < host.size(); ++i) {
        const dac::Field& f = table->Fields(i);
        // The message counts from 1, so the loop's "position 83" is Fields(82) below.
        EXPECT_EQ(f.FieldName(), host[i].name) << "position " << i + 1;
        EXPECT_EQ(f.DataType(), KindOf(host[i].type)) << host[i].name;
        EXPECT_EQ(f.Size(), host[i].size) << host[i].name;
        EXPECT_EQ(f.Required(), i == 0) << host[i].name;
    }
    // The spellings and the one odd kind, by position.
    EXPECT_EQ(table->Fields(1).FieldName(), "CSGIUDTYPE");
    // These literal spellings are pinned by index, so a change in either the host list or the
    // table that kept the two in step would still fail here.
    EXPECT_EQ(table->Fields(21).FieldName(), "HeigthStorageType");
    EXPECT_EQ(table->Fields(82).FieldName(), "LocationOfProjPlaneDefMode");
    // The loop already requires this kind to match KindOf of the host type, so this also pins the
    // host's type at that position as VT_R8.
    EXPECT_EQ(table->Fields(82).DataType(), FieldKind::Float);
    EXPECT_EQ(table->Fields(118).FieldName(), "NamedGeodeticDatum");
}

// Posted rows of the in-memory table survive Close and Open, and a Post that leaves a required
// column empty is refused without adding a row.
TEST(MetadataTables, RowsStayAcrossCloseAndRequiredColumnsAreChecked) {
    const std::unique_ptr<dac::MemoryTable> alias = ErzeugeGAliasTableVT();
    alias->Append();
    alias->FieldByName("TableType").SetAsString("INGRFeatures");
    alias->FieldByName("TableName").SetAsString("GFeatures");
    // The row counts only once posted; Close follows the Post so the reopened table must show it.
    alias->Post();
    alias->Close();
    alias->Open();
    ASSERT_EQ(alias->RecordCount(), 1);
    EXPECT_EQ(alias->FieldByName("TableName").AsString(), "GFeatures");

    alias->Append();
    alias->FieldByName("TableType").SetAsString("INGRAttributeProperties");
    // TableName is left unset here, and the layout above marks it required, so Post throws the
    // project's Exception.
    EXPECT_THROW(alias->Post(), Exception) << "TableName is required";
    // Cancel leaves the insert state after the failed Post; the count of 1 afterwards shows the
    // half-filled row was discarded.
    alias->Cancel();
    EXPECT_EQ(alias->RecordCount(), 1);
}

// Though the layout declares IndexID as AutoInc, an explicit value can be set and is stored as
// given, while the SQL Server mapping turns that field into LongBinary with size 0 and a string
// column into Text of size 255.
TEST(MetadataTables, FieldLookupIndexIsAnIntegerReportedAsLongBinary) {
    const std::unique_ptr<dac::MemoryTable> lookup = ErzeugeFieldLookupVT();
    lookup->Append();
    lookup->FieldByName("IndexID").SetAsInteger(42);
    lookup->FieldByName("FeatureName").SetAsString("GIS.PARZELLEN");
    lookup->FieldByName("FieldName").SetAsString("GEOMETRY");
    lookup->Post();
    EXPECT_EQ(lookup->FieldByName("IndexID").AsInteger(), 42) << "the inserting code's number is kept";
    // The braced initialiser sits in parentheses because its commas would otherwise split the
    // EXPECT_EQ macro arguments.
    EXPECT_EQ(GetGDOFieldTypeMS(lookup->FieldByName("IndexID")),
              (TGDOFieldType{gdo::GdoType::LongBinary, 0, 34}));
    EXPECT_EQ(GetGDOFieldTypeMS(lookup->FieldByName("FieldName")),
              (TGDOFieldType{gdo::GdoType::Text, 255, 34}));
}

} // namespace
} // namespace qz
