// The SQL Server query page over a connection to a real GeoPackage, reached the way the host
// reaches a file (its entry names a file and has no page): the built data server and page
// library from a fresh registry, the file written by ogr2ogr. The page offers only the
// classes with geometry, and its temporary recordset has the first class's fields and no row.
#include "host/access/AccessDataServer.h"
#include "host/application/HostClasses.h"
#include "host/dialogs/ConnectionDialog.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/values/Bstr.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/controls/ValEdit.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/Forms.h"
#include "tests/e2e/support/HostProcess.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ::testing::ElementsAre;

// The query page's members, as the host calls them.
constexpr DISPID kInputConnection = 220;
constexpr DISPID kTemporaryRecordset = 222;
constexpr DISPID kHWnd = 223;

std::vector<std::string> FieldNames(gdo::GRecordset& rs) {
    ole::ComPtr<gdo::GFields> fields;
    EXPECT_EQ(rs.get_GFields(fields.out()), S_OK);
    LONG count = 0;
    EXPECT_EQ(fields->get_Count(&count), S_OK);
    std::vector<std::string> names;
    for (LONG i = 0; i < count; ++i) {
        ole::ComPtr<gdo::GField> field;
        EXPECT_EQ(fields->get_Item(ole::Variant::FromI4(i), field.out()), S_OK);
        BSTR name = nullptr;
        EXPECT_EQ(field->get_Name(&name), S_OK);
        names.push_back(ole::Bstr::Attach(name).utf8());
    }
    return names;
}

class QueryPageGeoPackageE2E : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        ASSERT_EQ(test::RegisterLibraries({QZGDO_LIBRARY, QZGDODIALOGS_LIBRARY}), "");
        ReopenFromCopy();
        // The host's own classes (metadata service, pipes), as the page creates them by ProgID.
        host::RegisterHostClasses();
        host::WriteHostProgIds();
        // The host's Access data server, through which the data server serves its metadata.
        host::RegisterAccessDataServer();
        // Two classes with geometry and a table without, in one file.
        file_ = dir_ + "/query.gpkg";
        std::ofstream(dir_ + "/parcels.csv") << "WKT,name,area\n"
                                                "\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\",p1,100\n"
                                                "\"POLYGON ((20 0,30 0,30 10,20 10,20 0))\",p2,100\n";
        std::ofstream(dir_ + "/points.csv") << "WKT,label\n\"POINT (5 5)\",a\n";
        std::ofstream(dir_ + "/owners.csv") << "owner,share\nHuber,1\n";
        const std::string ogr = "ogr2ogr -f GPKG -a_srs EPSG:31256 ";
        for (const std::string& step :
             {ogr + file_ + " " + dir_ + "/parcels.csv -nln parcels -nlt POLYGON",
              ogr + "-update " + file_ + " " + dir_ + "/points.csv -nln points -nlt POINT",
              std::string("ogr2ogr -f GPKG -update ") + file_ + " " + dir_ + "/owners.csv -nln owners"}) {
            const test::CommandResult r = test::RunCommand(step);
            ASSERT_EQ(r.status, 0) << step << "\n" << r.output;
        }
    }

    // The host's connection to the file, as its dialog makes it for an entry without a page.
    ole::ComPtr<host::TGMConnection> Connect() {
        host::ConnectionDialog dialog(host::ReadDataServerEntry("QZ GeoPackage"));
        const host::ConnectionDialogResult result = dialog.Run({}, nullptr, file_);
        EXPECT_TRUE(result.valid);
        EXPECT_EQ(result.location, file_);
        auto connection =
            ole::MakeComObject<host::TGMConnection>(nullptr, host::ConnectionFromDialog(result, "gp"));
        connection->Open(1);
        EXPECT_TRUE(connection->Database());
        return connection;
    }

    std::string file_;
};

TEST_F(QueryPageGeoPackageE2E, OffersTheGeometryClassesAndATemporaryRecordsetOfTheFirstClassesFields) {
    ole::ComPtr<host::TGMConnection> connection = Connect();
    ASSERT_TRUE(connection->Database());
    ole::ComPtr<IDispatch> page;
    ASSERT_EQ(ole::CreateObject("QZGDODialogs.SQLServerQueryProp", page), S_OK);
    const ole::Variant input =
        ole::Variant::FromDispatch(static_cast<gmapi::DGMConnection*>(connection.get()));
    ole::DispatchInvoke(page.get(), kInputConnection, DISPATCH_PROPERTYPUTREF,
                        std::span<const VARIANT>(static_cast<const VARIANT*>(&input), 1));
    ole::PutProperty(page.get(), "Visible", ole::Variant::FromBool(true));
    const ole::Variant handle = ole::DispatchInvoke(page.get(), kHWnd, DISPATCH_PROPERTYGET, {});
    vcl::FormDriver driver(static_cast<vcl::HWND>(handle.lVal));

    for (const char* box : {"cbFC1", "cbFC2"}) {
        auto* combo = dynamic_cast<vcl::TComboBox*>(driver.Form().FindControl(box));
        ASSERT_NE(combo, nullptr) << box;
        EXPECT_THAT(combo->Items.Items(), ElementsAre("parcels", "points")) << box;
    }

    // Nothing chosen yet: no temporary recordset, and no failure.
    ole::Variant none = ole::DispatchInvoke(page.get(), kTemporaryRecordset, DISPATCH_PROPERTYGET, {});
    EXPECT_TRUE(none.vt == VT_EMPTY || (none.vt == VT_DISPATCH && !none.pdispVal)) << none.vt;

    ASSERT_TRUE(driver.Pick("cbFC1", "parcels"));
    ASSERT_TRUE(driver.GridSelect("vlOperators", 4));
    ASSERT_TRUE(driver.Pick("cbFC2", "points"));
    const ole::Variant temporary =
        ole::DispatchInvoke(page.get(), kTemporaryRecordset, DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(temporary.vt, VT_DISPATCH);
    ASSERT_TRUE(temporary.pdispVal);
    ole::ComPtr<gdo::GRecordset> rs = ole::ComPtr<IDispatch>(temporary.pdispVal).As<gdo::GRecordset>();
    ASSERT_TRUE(rs);
    VARIANT_BOOL eof = VARIANT_FALSE;
    ASSERT_EQ(rs->get_EOF(&eof), S_OK);
    EXPECT_NE(eof, VARIANT_FALSE);

    // The fields the data server gives the first class itself.
    ole::ComPtr<gdo::GRecordset> parcels;
    const ole::Variant missing;
    ASSERT_EQ(connection->Database()->raw_OpenRecordset(ole::Bstr("parcels").get(), missing, missing, missing,
                                                        missing, missing, parcels.out()),
              S_OK);
    const std::vector<std::string> expected = FieldNames(*parcels);
    EXPECT_THAT(expected, ::testing::Contains("name"));
    EXPECT_EQ(FieldNames(*rs), expected);
}

} // namespace
} // namespace qz::test
