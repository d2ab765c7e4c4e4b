// The metadata service writing a field's description: the field lookup row and the attribute
// or geometry properties row, added when new and updated when there, read back by
// GetFieldMetadata; refusals leave every metadata table as it was.
#include <gtest/gtest.h>

#include "platform/ole/objects/DispatchCall.h"
#include "platform/rtl/Exception.h"
#include "tests/host/HostFixture.h"
#include "tests/support/fakegdo/FakeStore.h"

#include <ostream>

namespace qz::host {
namespace {

using ole::Variant;

struct FieldCase {
    const char* name;
    const char* table;
    const char* field;
    bool key, displayable, primaryGeometry;
    const char* format;
    // The rows of the field lookup and the properties table that belong to the field
    // afterwards, "IndexID|FeatureName|FieldName" and the properties row as stored.
    const char* lookupRow;
    const char* propertiesTable;
    const char* propertiesRow;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

std::string RowText(const std::vector<Variant>& row) {
    std::string line;
    for (const Variant& v : row) line += (line.empty() ? "" : "|") + VariantText(v);
    return line;
}

// The rows of the fake store's table whose first column is `id`.
std::vector<std::string> RowsWithId(const char* table, const std::string& id) {
    std::vector<std::string> rows;
    for (const auto& row : test::FakeStoreAt("kataster")->Table(table)->rows)
        if (VariantText(row.front()) == id) rows.push_back(RowText(row));
    return rows;
}

class MetadataFieldTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        connection = Connect("Kataster", "QZGDO.SQLServer", "kataster");
        service = New("GMService.MetadataService");
        ole::PutProperty(service.pdispVal, "Connection",
                         Variant::FromDispatch(static_cast<gmapi::DGMConnection*>(connection.get())));
    }

    Variant New(const char* progId) {
        return ole::CallMethod(app.get(), "CreateService", {Variant::FromString(progId)});
    }

    void Add(const char* table, const char* field, bool key, bool displayable, bool primary,
             const char* format) {
        Variant property = New("GMService.FieldProperty");
        ole::PutProperty(property.pdispVal, "Name", Variant::FromString(field));
        ole::PutProperty(property.pdispVal, "Key", Variant::FromBool(key));
        ole::PutProperty(property.pdispVal, "Displayable", Variant::FromBool(displayable));
        ole::PutProperty(property.pdispVal, "PrimaryGeometryFlag", Variant::FromBool(primary));
        ole::PutProperty(property.pdispVal, "Format", Variant::FromString(format));
        ole::PutProperty(service.pdispVal, "TableName", Variant::FromString(table));
        ole::CallMethod(service.pdispVal, "AddFieldMetadata", {property});
    }

    // Every metadata table of the store, as text, to show a refusal changed nothing.
    std::string MetadataDump() {
        std::string dump;
        for (const char* t : {"FieldLookup", "AttributeProperties", "GeometryProperties"})
            for (const auto& row : test::FakeStoreAt("kataster")->Table(t)->rows)
                dump += std::string(t) + ": " + RowText(row) + "\n";
        return dump;
    }

    ole::ComPtr<TGMConnection> connection;
    Variant service;
};

class FieldWritten : public MetadataFieldTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldWritten, StoredAndReadBack) {
    const FieldCase& c = GetParam();
    const std::size_t lookupRows = test::FakeStoreAt("kataster")->Table("FieldLookup")->rows.size();
    Add(c.table, c.field, c.key, c.displayable, c.primaryGeometry, c.format);

    const std::string lookup = c.lookupRow;
    const std::string id = lookup.substr(0, lookup.find('|'));
    EXPECT_EQ(RowsWithId("FieldLookup", id), std::vector<std::string>{lookup});
    EXPECT_EQ(RowsWithId(c.propertiesTable, id), std::vector<std::string>{c.propertiesRow});
    const bool existed = id != "5";
    EXPECT_EQ(test::FakeStoreAt("kataster")->Table("FieldLookup")->rows.size(),
              lookupRows + (existed ? 0 : 1));

    // What GetFieldMetadata gives back comes from the rows just written.
    Variant property = New("GMService.FieldProperty");
    ole::PutProperty(property.pdispVal, "Name", Variant::FromString(c.field));
    ole::CallMethod(service.pdispVal, "GetFieldMetadata", {property});
    EXPECT_EQ(ole::GetProperty(property.pdispVal, "Key").boolVal != VARIANT_FALSE, c.key);
    EXPECT_EQ(ole::GetProperty(property.pdispVal, "PrimaryGeometryFlag").boolVal != VARIANT_FALSE,
              c.primaryGeometry);
    if (std::string(c.propertiesTable) == "AttributeProperties") {
        EXPECT_EQ(ole::GetProperty(property.pdispVal, "Displayable").boolVal != VARIANT_FALSE, c.displayable);
    }
}

// The fake store keeps IsKeyField and IsFieldDisplayable of attributes, PrimaryGeometryFlag
// and GeometryType of geometries (Booleans as -1 and 0); the format has no column there and
// is left out, as is Displayable of a geometry.
INSTANTIATE_TEST_SUITE_P(
    MetadataService, FieldWritten,
    ::testing::Values(FieldCase{"KeyFieldOfAClassWithoutFieldRows", "GRENZE", "ID", true, true, false,
                                "General Number", "5|GRENZE|ID", "AttributeProperties", "5|-1|-1"},
                      FieldCase{"GeometryFieldWithPrimaryFlag", "GRENZE", "GEOMETRY", false, false, true, "",
                                "5|GRENZE|GEOMETRY", "GeometryProperties", "5|-1|1"},
                      FieldCase{"DescribedFieldInOtherCaseUpdatedNotDoubled", "parzelle", "kg", false, false,
                                false, "Text", "2|PARZELLE|KG", "AttributeProperties", "2|0|0"},
                      FieldCase{"KeyTakenFromAField", "PARZELLE", "ID", false, true, false, "",
                                "1|PARZELLE|ID", "AttributeProperties", "1|0|-1"},
                      FieldCase{"PrimaryFlagTakenFromAGeometry", "PARZELLE", "GEOMETRY", false, false, false,
                                "", "4|PARZELLE|GEOMETRY", "GeometryProperties", "4|0|2"}),
    [](const auto& fall) { return std::string(fall.param.name); });

struct RefusedCase {
    const char* name;
    const char* table;
    const char* field;
    bool primaryGeometry;
    bool disconnect;
    const char* message; // a part of the error's description
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class FieldRefused : public MetadataFieldTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(FieldRefused, NothingWritten) {
    const RefusedCase& c = GetParam();
    const std::string before = MetadataDump();
    if (c.disconnect) {
        ASSERT_EQ(connection->raw_Disconnect(), S_OK);
    }
    try {
        Add(c.table, c.field, false, true, c.primaryGeometry, "");
        ADD_FAILURE() << "no error";
    } catch (const EOleException& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(MetadataDump(), before);
}

INSTANTIATE_TEST_SUITE_P(
    MetadataService, FieldRefused,
    ::testing::Values(RefusedCase{"UnknownField", "PARZELLE", "FEHLT", false, false, "no field \"FEHLT\""},
                      RefusedCase{"UnknownTable", "FEHLT", "ID", false, false, "no table \"FEHLT\""},
                      RefusedCase{"NoTableName", "", "ID", false, false, "no TableName"},
                      RefusedCase{"PrimaryFlagOnAnAttribute", "GRENZE", "ID", true, false,
                                  "no geometry field"},
                      RefusedCase{"ClosedConnection", "GRENZE", "ID", false, true, "not open"}),
    [](const auto& fall) { return std::string(fall.param.name); });

// A store whose metadata has no geometry properties table keeps no description of a
// geometry: the call succeeds, as the commands expect of every store, and writes nothing.
TEST_F(MetadataFieldTest, AStoreWithoutGeometryPropertiesKeepsNoneAndSucceeds) {
    auto parcel = Connect("Parcel", "QZGDO.SQLServer", "parcel");
    ole::PutProperty(service.pdispVal, "Connection",
                     Variant::FromDispatch(static_cast<gmapi::DGMConnection*>(parcel.get())));
    Add("PAR'CEL", "GEOMETRY", false, false, true, "");
    EXPECT_TRUE(test::FakeStoreAt("parcel")->Table("FieldLookup")->rows.empty());
    // The field must still be one of the table's.
    EXPECT_THROW(Add("PAR'CEL", "FEHLT", false, false, true, ""), EOleException);
}

} // namespace
} // namespace qz::host
