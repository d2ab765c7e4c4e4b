// The metadata service writing a feature class's row: added when new, updated when the name is
// there already in any letter case, named by the service's TableName when the property has none.
#include <gtest/gtest.h>

#include "platform/ole/objects/DispatchCall.h"
#include "tests/host/HostFixture.h"
#include "tests/support/fakegdo/FakeStore.h"

namespace qz::host {
namespace {

using ole::Variant;

// Each test connects to the "kataster" fake store and hands that connection to a new metadata
// service, so Rows reads the same GFeatures table the service writes.
class MetadataWriteTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        auto c = Connect("Kataster", "QZGDO.SQLServer", "kataster");
        service =
            ole::CallMethod(app.get(), "CreateService", {Variant::FromString("GMService.MetadataService")});
        ole::PutProperty(service.pdispVal, "Connection",
                         Variant::FromDispatch(static_cast<gmapi::DGMConnection*>(c.get())));
    }

    // Every row written through Add has "GEOMETRY" as its primary geometry field, so each expected
    // row has it as its third part.
    void Add(const char* propertyName, const char* serviceTableName, LONG type, const char* description) {
        Variant table =
            ole::CallMethod(app.get(), "CreateService", {Variant::FromString("GMService.TableProperty")});
        ole::PutProperty(table.pdispVal, "Name", Variant::FromString(propertyName));
        ole::PutProperty(table.pdispVal, "Description", Variant::FromString(description));
        ole::PutProperty(table.pdispVal, "GeometryType", Variant::FromI4(type));
        ole::PutProperty(table.pdispVal, "PrimaryGeometryFieldName", Variant::FromString("GEOMETRY"));
        // TableName is set on every call, even to "", so AddTableMetadata sees exactly the value
        // given to Add.
        ole::PutProperty(service.pdispVal, "TableName", Variant::FromString(serviceTableName));
        ole::CallMethod(service.pdispVal, "AddTableMetadata", {table});
    }

    // FeatureName|GeometryType|PrimaryGeometryFieldName|FeatureDescription of each row named so.
    std::vector<std::string> Rows(const std::string& name) {
        std::vector<std::string> rows;
        test::FakeTable* t = test::FakeStoreAt("kataster")->Table("GFeatures");
        for (const auto& row : t->rows) {
            std::string line;
            // Every column is joined with '|', giving for example "PARZELLE|2|GEOMETRY|neu".
            for (const Variant& v : row) line += (line.empty() ? "" : "|") + VariantText(v);
            // rfind from position 0 is a prefix test; the trailing '|' keeps "LINIEN" from
            // matching a longer name, and the comparison is case-sensitive.
            if (line.rfind(name + "|", 0) == 0) rows.push_back(line);
        }
        return rows;
    }

    Variant service;
};

TEST_F(MetadataWriteTest, NewClassGetsItsRowAndTheServiceSeesIt) {
    Add("LINIEN", "", 1, "Verschneidung");
    EXPECT_EQ(Rows("LINIEN"), (std::vector<std::string>{"LINIEN|1|GEOMETRY|Verschneidung"}));
    Variant table =
        ole::CallMethod(app.get(), "CreateService", {Variant::FromString("GMService.TableProperty")});
    // The read-back property is given no Name, so only the service's TableName picks the class.
    ole::PutProperty(service.pdispVal, "TableName", Variant::FromString("LINIEN"));
    ole::CallMethod(service.pdispVal, "GetTableMetadata", {table});
    EXPECT_EQ(VariantText(ole::GetProperty(table.pdispVal, "GeometryType")), "1");
}

TEST_F(MetadataWriteTest, EmptyPropertyNameTakesTheServicesTableName) {
    Add("", "BILDER", 5, "Bilder");
    EXPECT_EQ(Rows("BILDER"), (std::vector<std::string>{"BILDER|5|GEOMETRY|Bilder"}));
}

TEST_F(MetadataWriteTest, ExistingNameInOtherCaseIsUpdatedNotDoubled) {
    const std::size_t before = test::FakeStoreAt("kataster")->Table("GFeatures")->rows.size();
    // The lower-case "parzelle" finds the stored row: the count stays the same and the row keeps
    // its stored name "PARZELLE".
    Add("parzelle", "", 2, "neu");
    EXPECT_EQ(test::FakeStoreAt("kataster")->Table("GFeatures")->rows.size(), before);
    EXPECT_EQ(Rows("PARZELLE"), (std::vector<std::string>{"PARZELLE|2|GEOMETRY|neu"}));
}

} // namespace
} // namespace qz::host
