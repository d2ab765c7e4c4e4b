// "OK" of the image form on a store that takes schema changes: the SQL Server data server of the
// library over a stand-in database. The first image creates the image class (key, raster
// geometry, four corner fields, its primary-key index, the metadata row "Bilddaten"), the next
// images go into it with keys counting on.
#include <gtest/gtest.h>

#include "commands/map/insertimage/HeaderDatei.h"
#include "commands/map/insertimage/ICFormHaupt.h"
#include "commands/support/GMUtilities.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "host/application/Application.h"
#include "host/application/Document.h"
#include "host/application/HostClasses.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Connection.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/e2e/HostOverRegisteredDataServer.h"
#include "tests/e2e/support/SQLServerGisStore.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/ServerStandIn.h"

#include <fstream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

std::string VarText(const VARIANT& v) {
    return v.vt == VT_BSTR ? ole::Utf8FromBstr(v.bstrVal) : std::string();
}

constexpr const char* kServer = "SRV\\BILD";
constexpr const char* kPassword = "Bild-Pa55word";

class ImageClassServerTest : public HostOverRegisteredDataServer {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HostOverRegisteredDataServer::SetUp());
        host::WriteHostProgIds();
        vcl::UIResponder::Instance().Reset();
        saved_ = rtl::FormatSettings();
        rtl::FormatSettings() = rtl::FormatSettingsForLocale("de_AT");
        dir_ = folder_.Dir();
        std::ofstream grid(dir_ + "grid.asc");
        grid << "ncols 40\nnrows 20\nxllcorner 1000\nyllcorner 340000\ncellsize 0.5\n";
        for (int row = 0; row < 20; ++row) {
            for (int c = 0; c < 40; ++c) grid << (row * 3 + c) % 200 << ' ';
            grid << '\n';
        }
        grid.close();

        admin_ = NewGisDatabase(servers_, kServer, kPassword);
        // A warehouse in use: a parcel class in EPSG:31256, whose system becomes the default one.
        admin_->ExecSQL(
            "CREATE TABLE dbo.GST (ID INT IDENTITY(1,1) PRIMARY KEY, NUMMER NVARCHAR(20), GEOM geometry)");
        RegisterGeomColumn(*admin_, "GST", "POLYGON", 31256);

        Reconnect();
    }
    // A new host session on the store: the form and its connection made anew.
    void Reconnect() {
        form_.reset();
        app_ = ole::MakeComObject<host::TGMApplication>();
        host::TGMDocument& doc = app_->OpenDocument();
        doc.AddConnection({"Server",
                           "QZGDO.SQLServer",
                           "GIS",
                           std::string(kServer) + "@gis_user@" + kPassword + "@GIS@dbo@@",
                           1,
                           {}},
                          1);
        form_ = vcl::CreateForm<TfrmICHaupt>(ComPtr<gmapi::DGMApplication>(app_.get()));
        form_->Show();
    }
    void TearDown() override {
        form_.reset();
        app_.Reset();
        admin_.reset();
        rtl::FormatSettings() = saved_;
        vcl::UIResponder::Instance().Reset();
        HostOverRegisteredDataServer::TearDown();
    }

    std::string Image(const std::string& name) {
        const std::string cmd = "gdal_translate -q -ot Byte --config GDAL_PAM_ENABLED NO -co TFW=YES " +
                                ShellQuote(dir_ + "grid.asc") + " " + ShellQuote(dir_ + name);
        const CommandResult r = RunCommand(cmd);
        EXPECT_EQ(r.status, 0) << cmd << r.output;
        return dir_ + name;
    }

    void Insert(const std::string& image, const std::string& featureClass) {
        form_->edImage.SetText(image);
        form_->edImageExit();
        form_->cbConnection.SetItemIndex(form_->cbConnection.Items.IndexOf("Server"));
        form_->cbConnectionChange();
        form_->cbFeatureClass.SetText(featureClass);
        form_->cbFeatureClassExit();
        ASSERT_TRUE(form_->btOK.Enabled());
        form_->btOKClick();
    }

    ComPtr<gdo::GDatabase> Database() {
        ComPtr<gmapi::DGMConnection> c;
        EXPECT_TRUE(OpenConnectionByName(app_.get(), "Server", c));
        ComPtr<IDispatch> db;
        EXPECT_EQ(c->get_Database(db.out()), S_OK);
        return db.As<gdo::GDatabase>();
    }

    // The first column of each row the stand-in answers, as text.
    std::vector<std::string> Ask(const std::string& sql) {
        dac::Query q(*admin_);
        q.SQL().SetText(sql);
        q.Open();
        std::vector<std::string> out;
        for (; !q.Eof(); q.Next()) out.push_back(q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString());
        return out;
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& m : vcl::UIResponder::Instance().Messages()) out.push_back(m.text);
        return out;
    }

    GPFolder folder_;
    ServerStandIn servers_;
    std::unique_ptr<server::ServerConnection> admin_;
    std::string dir_;
    rtl::TFormatSettings saved_;
    ComPtr<host::TGMApplication> app_;
    vcl::FormPtr<TfrmICHaupt> form_;
};

// The value of a field of the current row.
Variant Value(gdo::GRecordset& rs, const char* name) {
    ComPtr<gdo::GFields> fields;
    EXPECT_EQ(rs.get_GFields(fields.out()), S_OK);
    ComPtr<gdo::GField> f;
    EXPECT_EQ(fields->get_Item(Variant::FromString(name), f.out()), S_OK) << name;
    Variant v;
    if (f) {
        EXPECT_EQ(f->get_Value(&v), S_OK) << name;
    }
    return v;
}

TEST_F(ImageClassServerTest, TheFirstImageCreatesTheClassAndALaterSessionCountsOn) {
    const std::string plan = Image("plan.tif"), nord = Image("nord.tif");
    Insert(plan, "Luftbilder");
    ASSERT_TRUE(Messages().empty()) << Messages().front();
    // The class as the data server describes it now: its description and its key.
    {
        ComPtr<gdo::GDatabase> db = Database();
        ComPtr<gdo::GRecordset> rs;
        ASSERT_EQ(db->raw_OpenRecordset(ole::Bstr("GFeatures").get(), Variant::FromI4(4), Variant::Missing(),
                                        Variant::Missing(), Variant::Missing(), Variant::Missing(), rs.out()),
                  S_OK);
        std::string description;
        VARIANT_BOOL eof = VARIANT_FALSE;
        for (rs->get_EOF(&eof); !eof; rs->raw_MoveNext(), rs->get_EOF(&eof))
            if (VarText(Value(*rs, "FeatureName")) == "Luftbilder")
                description = VarText(Value(*rs, "FeatureDescription"));
        EXPECT_EQ(description, "Bilddaten");
    }
    Reconnect();
    Insert(nord, "Luftbilder");
    ASSERT_TRUE(Messages().empty()) << Messages().front();

    // Six fields as made (the server's spelling of the names), the raster's own side column.
    EXPECT_EQ(Ask("SELECT upper(name) FROM pragma_table_info('Luftbilder', 'dbo') ORDER BY cid"),
              (std::vector<std::string>{"ID", "GEOMETRY", "LINKSOBENX", "LINKSOBENY", "RECHTSUNTENX",
                                        "RECHTSUNTENY", "GEOMETRY_RA"}));
    EXPECT_EQ(Ask("SELECT name FROM pragma_table_info('Luftbilder', 'dbo') WHERE pk = 1"),
              (std::vector<std::string>{"ID"}));
    EXPECT_EQ(
        Ask("SELECT SRID || '/' || QGIS_PKEY FROM dbo.GEOMETRY_COLUMNS WHERE F_TABLE_NAME = 'Luftbilder'"),
        (std::vector<std::string>{"31256/ID"}));

    // Keys 1, then the largest plus one; each row holds its image's placement by its world file.
    ComPtr<gdo::GDatabase> db = Database();
    ComPtr<gdo::GRecordset> rs;
    ASSERT_EQ(db->raw_OpenRecordset(ole::Bstr("Luftbilder").get(), Variant::Missing(), Variant::Missing(),
                                    Variant::Missing(), Variant::Missing(), Variant::Missing(), rs.out()),
              S_OK);
    std::vector<long> ids;
    std::vector<std::string> files;
    VARIANT_BOOL eof = VARIANT_FALSE;
    for (rs->get_EOF(&eof); !eof; rs->raw_MoveNext(), rs->get_EOF(&eof)) {
        Variant key = Value(*rs, "ID"), id;
        ASSERT_EQ(VariantChangeType(&id, &key, 0, VT_I4), S_OK);
        ids.push_back(id.lVal);
        std::string bytes;
        ole::VariantToBytes(Value(*rs, "Geometry"), bytes);
        const BlobGeometry g = DecodeGeometryBlob(bytes);
        ASSERT_EQ(g.Type(), BlobGeometryType::Raster);
        const RasterBody& raster = std::get<RasterBody>(g.Body);
        files.emplace_back(raster.Dateiname.begin(), raster.Dateiname.end());
        const THeaderWerte w = LeseHeaderDatei(files.back().substr(0, files.back().size() - 3) + "tfw");
        EXPECT_DOUBLE_EQ(raster.Matrix[0], w[0]);
        EXPECT_DOUBLE_EQ(raster.Matrix[5], -w[3]);
        EXPECT_DOUBLE_EQ(raster.Matrix[3], w[4]);
        EXPECT_DOUBLE_EQ(raster.Matrix[7], w[5]);
    }
    EXPECT_EQ(ids, (std::vector<long>{1, 2}));
    EXPECT_EQ(files, (std::vector<std::string>{plan, nord}));
}

// "alle im Ordner" right after the class was made: the second image finds the new class's key
// in the same session.
TEST_F(ImageClassServerTest, TheClassMadeByTheFirstImageTakesTheNextInTheSameSession) {
    const std::string plan = Image("plan.tif"), nord = Image("nord.tif");
    Insert(plan, "Luftbilder");
    ASSERT_TRUE(Messages().empty()) << Messages().front();
    Insert(nord, "Luftbilder");
    ASSERT_TRUE(Messages().empty()) << Messages().front();
    EXPECT_EQ(Ask("SELECT ID FROM dbo.Luftbilder ORDER BY ID"), (std::vector<std::string>{"1", "2"}));
}

// A store without any class yet: the new class takes the first coordinate system of the data
// server's coordinate-system table, whose name its alias table gives in the column TableName.
TEST_F(ImageClassServerTest, AStoreWithoutClassesTakesItsFirstClass) {
    admin_->ExecSQL("DELETE FROM dbo.GEOMETRY_COLUMNS");
    admin_->ExecSQL("DROP TABLE dbo.GST");
    Reconnect();
    Insert(Image("plan.tif"), "Luftbilder");
    ASSERT_TRUE(Messages().empty()) << Messages().front();
    EXPECT_EQ(Ask("SELECT ID FROM dbo.Luftbilder"), (std::vector<std::string>{"1"}));
    // The first system of the server's catalogue, never none.
    const std::vector<std::string> srid =
        Ask("SELECT SRID FROM dbo.GEOMETRY_COLUMNS WHERE F_TABLE_NAME = 'Luftbilder'");
    ASSERT_EQ(srid.size(), 1u);
    EXPECT_NE(srid[0], "0");
}

} // namespace
} // namespace qz::test
