// "OK" of the image form on real stores: images made by gdal_translate with world files beside
// them go into a new image class of an Access warehouse (the data server's library), keys
// counting on; the stored placement and the corner fields are compared with the world file and
// with gdalinfo. A GeoPackage refuses rasters and keeps no row. The image command run by
// gmhost, its file dialogs answered by the script.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/map/insertimage/HeaderDatei.h"
#include "commands/map/insertimage/ICFormHaupt.h"
#include "commands/support/GMUtilities.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/util/StringDatei.h"
#include "host/application/Application.h"
#include "host/application/Document.h"
#include "host/application/HostClasses.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gdo/GTableDef.h"
#include "platform/gmapi/Connection.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/e2e/HostOverRegisteredDataServer.h"
#include "tests/fixtures/access/AccessWarehouse.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <sys/stat.h>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;
using vcl::UIResponder;

// The image class "Luftbilder" as the image command makes it, with its GDO metadata.
void AddImageClass(const std::string& path) {
    // The class is written straight into the Access file over ADO before the host opens it, so
    // each session in these tests starts with the image class already present but still empty.
    std::shared_ptr<ado::Connection> con = ado::Connection::Create();
    con->Open("Data Source=\"" + path + "\"");
    // The six columns are a counter key, the geometry blob and four double corner fields, matching
    // the field names that Rows reads back.
    Exec(con,
         "CREATE TABLE Luftbilder (ID COUNTER, Geometry LONGBINARY, LinksObenX DOUBLE, LinksObenY DOUBLE, "
         "RechtsUntenX DOUBLE, RechtsUntenY DOUBLE)");
    // The GFeatures row names the class, its geometry field "Geometry" and its description
    // "Bilddaten".
    Exec(con, "INSERT INTO GFeatures VALUES (?, ?, ?, ?)",
         {Variant::FromString("Luftbilder"), Variant::FromI4(4), Variant::FromString("Geometry"),
          Variant::FromString("Bilddaten")});
    // Each attribute needs its FieldLookup row first, because the AttributeProperties row right
    // after it takes LastLookupID(con) as its reference; swapping the two inserts would point the
    // properties at the wrong field.
    Exec(con, "INSERT INTO FieldLookup (FeatureName, FieldName) VALUES ('Luftbilder', 'ID')");
    // This row carries the description text "Primary Key" for ID and, unlike the corner rows, true
    // in its first value.
    Exec(con, "INSERT INTO AttributeProperties VALUES (?, ?, ?, ?, ?, ?, ?)",
         {Variant::FromBool(true), Variant::FromString("Primary Key"), Variant::FromI4(LastLookupID(con)),
          Variant::FromString(""), Variant::FromI4(4), Variant::FromBool(true), Variant::FromI4(0)});
    // The four corners are registered in the same lookup-then-properties order, one pair of
    // inserts per field, all with the same values apart from the name and the lookup reference.
    for (const char* corner : {"LinksObenX", "LinksObenY", "RechtsUntenX", "RechtsUntenY"}) {
        Exec(con, "INSERT INTO FieldLookup (FeatureName, FieldName) VALUES ('Luftbilder', ?)",
             {Variant::FromString(corner)});
        Exec(con, "INSERT INTO AttributeProperties VALUES (?, ?, ?, ?, ?, ?, ?)",
             {Variant::FromBool(false), Variant::FromString(corner), Variant::FromI4(LastLookupID(con)),
              Variant::FromString(""), Variant::FromI4(7), Variant::FromBool(true), Variant::FromI4(4)});
    }
    // The geometry field is registered last; its GeometryProperties row ties it to the warehouse
    // coordinate system kWarehouseCSGUID.
    Exec(con, "INSERT INTO FieldLookup (FeatureName, FieldName) VALUES ('Luftbilder', 'Geometry')");
    Exec(con, "INSERT INTO GeometryProperties VALUES (?, ?, ?, ?, ?)",
         {Variant::FromBool(true), Variant::FromI4(4), Variant::FromString(kWarehouseCSGUID),
          Variant::FromString("Bild"), Variant::FromI4(LastLookupID(con))});
    // The ADO connection is closed before SetUp lets the host open the same file through its own
    // connection.
    con->Close();
}

// One stored image row.
struct Row {
    // Filled from the ID field converted to VT_I4.
    long id = 0;
    // Holds only the corner fields whose value converts to a double, so a null corner is left out
    // and an empty map means the row stored no corners.
    std::map<std::string, double> corners;
    // Stays default-constructed when the geometry blob does not decode as a raster.
    RasterBody raster;
};

class ImageInsertTest : public HostOverRegisteredDataServer {
protected:
    // The settings are switched to de_AT, whose decimal separator is a comma; the typed corners in
    // the tests are written with a comma for that reason.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HostOverRegisteredDataServer::SetUp());
        host::WriteHostProgIds();
        UIResponder::Instance().Reset();
        saved_ = rtl::FormatSettings();
        rtl::FormatSettings() = rtl::FormatSettingsForLocale("de_AT");
        // TMPDIR is saved and then pointed at the test folder, so temporary files land inside it;
        // TearDown restores the old value or unsets it if there was none.
        if (const char* temp = std::getenv("TMPDIR")) oldTemp_ = temp;
        ::setenv("TMPDIR", folder_.Dir().c_str(), 1);
        dir_ = folder_.Dir();
        // An ASCII grid of 40 by 20 cells of 0.5 units from lower left (1000, 340000), so its
        // extent runs from x 1000 to 1020 and from y 340000 to 340010.
        std::ofstream grid(dir_ + "grid.asc");
        grid << "ncols 40\nnrows 20\nxllcorner 1000\nyllcorner 340000\ncellsize 0.5\n";
        for (int row = 0; row < 20; ++row) {
            // The values stay below 200, for example 19*7+39 = 172 in the last cell, so they fit
            // the Byte type that Image asks gdal_translate for.
            for (int c = 0; c < 40; ++c) grid << (row * 7 + c) % 200 << ' ';
            grid << '\n';
        }
        grid.close();
        BuildAccessWarehouse(dir_ + "ablage.mdb");
        AddImageClass(dir_ + "ablage.mdb");
        gpkg_ = dir_ + "ablage.gpkg";
        // A GeoPackage with a point layer in EPSG:31256 gives the second connection a real store,
        // used by the refusal case for rasters.
        folder_.AddLayer(gpkg_, "punkte", "WKT,nr\n\"POINT (1 2)\",1\n", "EPSG:31256", "-nlt POINT");

        app_ = ole::MakeComObject<host::TGMApplication>();
        host::TGMDocument& doc = app_->OpenDocument();
        doc.AddConnection({"Ablage", "QZGDO.Access", dir_ + "ablage.mdb", "", 1, {}}, 1);
        doc.AddConnection({"Paket", "QZGDO.GeoPackage", gpkg_, "", 1, {}}, 1);
        form_ = vcl::CreateForm<TfrmICHaupt>(ComPtr<gmapi::DGMApplication>(app_.get()));
        form_->Show();
    }
    // The form is released before the application that created it, then the format settings and
    // the responder are put back for later tests.
    void TearDown() override {
        form_.reset();
        app_.Reset();
        rtl::FormatSettings() = saved_;
        if (oldTemp_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", oldTemp_.c_str(), 1);
        UIResponder::Instance().Reset();
        HostOverRegisteredDataServer::TearDown();
    }

    // An image of the grid by gdal_translate with `options` (a world file among them).
    std::string Image(const std::string& name, const std::string& options) {
        // GDAL_PAM_ENABLED NO keeps gdal_translate from writing an .aux.xml beside the image, so
        // only the image and any requested world file appear in the folder.
        const std::string cmd = "gdal_translate -q -ot Byte --config GDAL_PAM_ENABLED NO " + options + " " +
                                ShellQuote(dir_ + "grid.asc") + " " + ShellQuote(dir_ + name);
        const CommandResult r = RunCommand(cmd);
        // A failed conversion is recorded but the path is returned anyway, and the test then fails
        // later on the missing file.
        EXPECT_EQ(r.status, 0) << cmd << r.output;
        return dir_ + name;
    }

    // The user picks the image, the warehouse and the class, then presses "OK".
    void Insert(const std::string& image, const std::string& connection, const std::string& featureClass) {
        form_->edImage.SetText(image);
        form_->edImageExit();
        form_->cbConnection.SetItemIndex(form_->cbConnection.Items.IndexOf(connection));
        form_->cbConnectionChange();
        form_->cbFeatureClass.SetText(featureClass);
        form_->cbFeatureClassExit();
        ASSERT_TRUE(form_->btOK.Enabled());
        form_->btOKClick();
    }

    // The GDO database behind a host connection is fetched by the connection's name, so reads go
    // through the same data server the form wrote to.
    ComPtr<gdo::GDatabase> Database(const std::string& connection) {
        ComPtr<gmapi::DGMConnection> c;
        EXPECT_TRUE(OpenConnectionByName(app_.get(), connection, c));
        ComPtr<IDispatch> db;
        EXPECT_EQ(c->get_Database(db.out()), S_OK);
        return db.As<gdo::GDatabase>();
    }

    // Every row of the class is read in recordset order; if the recordset cannot be opened, the
    // expectation fails and an empty list comes back.
    std::vector<Row> Rows(const std::string& connection, const std::string& featureClass) {
        ComPtr<gdo::GDatabase> db = Database(connection);
        const Variant none = Variant::Missing();
        ComPtr<gdo::GRecordset> rs;
        EXPECT_EQ(
            db->raw_OpenRecordset(ole::Bstr(featureClass).get(), none, none, none, none, none, rs.out()),
            S_OK);
        std::vector<Row> rows;
        if (!rs) return rows;
        ComPtr<gdo::GFields> fields;
        rs->get_GFields(fields.out());
        auto value = [&](const char* name) {
            ComPtr<gdo::GField> f;
            fields->get_Item(Variant::FromString(name), f.out());
            Variant v;
            if (f) f->get_Value(&v);
            return v;
        };
        VARIANT_BOOL eof = VARIANT_FALSE;
        for (rs->get_EOF(&eof); !eof; rs->raw_MoveNext(), rs->get_EOF(&eof)) {
            Row row;
            Variant id, key = value("ID");
            VariantChangeType(&id, &key, 0, VT_I4);
            row.id = id.lVal;
            for (const char* corner : {"LinksObenX", "LinksObenY", "RechtsUntenX", "RechtsUntenY"}) {
                Variant v = value(corner), d;
                // A null corner fails the VT_R8 conversion and is skipped rather than stored as
                // zero.
                if (SUCCEEDED(VariantChangeType(&d, &v, 0, VT_R8))) row.corners[corner] = d.dblVal;
            }
            std::string bytes;
            ole::VariantToBytes(value("Geometry"), bytes);
            const BlobGeometry g = DecodeGeometryBlob(bytes);
            EXPECT_EQ(g.Type(), BlobGeometryType::Raster);
            // Non-raster geometries fail the expectation above and leave row.raster default.
            if (g.Type() == BlobGeometryType::Raster) row.raster = std::get<RasterBody>(g.Body);
            rows.push_back(row);
        }
        return rows;
    }

    // gdalinfo's upper-left and lower-right corners.
    std::array<double, 4> GdalCorners(const std::string& image) {
        // The four values come back as upper-left x, upper-left y, lower-right x, lower-right y,
        // the same order as the corner names in the tests.
        const CommandResult r = RunCommand("gdalinfo " + ShellQuote(image));
        std::array<double, 4> out{};
        std::istringstream lines(r.output);
        std::string line;
        while (std::getline(lines, line)) {
            double x = 0, y = 0;
            // A space in the sscanf format matches any run of whitespace, so gdalinfo's padding
            // inside the parentheses still parses; for plan.tif this gives (1000, 340010). Lines
            // that do not match leave zeros.
            if (std::sscanf(line.c_str(), "Upper Left ( %lf, %lf)", &x, &y) == 2) out[0] = x, out[1] = y;
            if (std::sscanf(line.c_str(), "Lower Right ( %lf, %lf)", &x, &y) == 2) out[2] = x, out[3] = y;
        }
        return out;
    }

    // The texts of all messages the form showed, in order; an empty list means no message box
    // appeared.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& m : UIResponder::Instance().Messages()) out.push_back(m.text);
        return out;
    }

    GPFolder folder_;
    std::string dir_, gpkg_, oldTemp_;
    rtl::TFormatSettings saved_;
    ole::ComPtr<host::TGMApplication> app_;
    vcl::FormPtr<TfrmICHaupt> form_;
};

// The world file's placement: pixel centres, as the world file itself gives them.
std::array<double, 16> MatrixOf(const THeaderWerte& w) {
    // If w follows the world file's line order, the grid's plan.tfw (0.5, 0, 0, -0.5, 1000.25,
    // 340009.75) gives m[0] 0.5, m[5] 0.5 after the sign flip, m[3] 1000.25 and m[7] 340009.75,
    // the centre of the upper-left pixel.
    std::array<double, 16> m{};
    m[0] = w[0];
    m[4] = w[1];
    m[1] = -w[2];
    m[5] = -w[3];
    m[3] = w[4];
    m[7] = w[5];
    m[10] = 1;
    m[15] = 1;
    return m;
}

TEST_F(ImageInsertTest, ImagesGoIntoAnAccessImageClassKeysCountingOn) {
    const std::string tif = Image("plan.tif", "-co TFW=YES");
    const std::string jpg =
        Image("luft.jpg", "-of JPEG -co WORLDFILE=YES -outsize 40 40"); // non-square pixels
    // The JPEG driver writes luft.wld; it is renamed to luft.jgw, the name the test later reads as
    // this image's world file.
    ASSERT_EQ(std::rename((dir_ + "luft.wld").c_str(), (dir_ + "luft.jgw").c_str()), 0);
    Insert(tif, "Ablage", "Luftbilder");
    Insert(jpg, "Ablage", "Luftbilder");
    ASSERT_TRUE(Messages().empty()) << Messages().front();
    // "alle im Ordner" is enabled once an image has gone in.
    EXPECT_TRUE(form_->btAlle.Enabled());

    const std::vector<Row> rows = Rows("Ablage", "Luftbilder");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[1].id, 2);
    const std::string worlds[] = {dir_ + "plan.tfw", dir_ + "luft.jgw"};
    const std::string images[] = {tif, jpg};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(images[i]);
        std::string world = worlds[i];

        // Exact array equality: the stored matrix must be the world file's values with no
        // rounding.
        EXPECT_EQ(rows[i].raster.Matrix, MatrixOf(LeseHeaderDatei(world)));
        const auto gdal = GdalCorners(images[i]);
        const char* names[] = {"LinksObenX", "LinksObenY", "RechtsUntenX", "RechtsUntenY"};
        for (std::size_t k = 0; k < 4; ++k) {
            ASSERT_EQ(rows[i].corners.count(names[k]), 1u) << names[k];
            // The stored corners are pixel edges, (1000, 340010) to (1020, 340000) for plan.tif,
            // not the world file's pixel centres, so they are checked against gdalinfo within
            // 0.00005.
            EXPECT_NEAR(rows[i].corners.at(names[k]), gdal[k], 0.00005) << names[k];
        }
    }
}

TEST_F(ImageInsertTest, WorldFileCornersAndOwnGeoreferencingPlaceAlike) {
    // The first insert, with its world file, makes row 1 and gives the corners that are typed in
    // later.
    const std::string tif = Image("plan.tif", "-co TFW=YES"); // a GeoTIFF with its own georeferencing too
    const THeaderWerte w = LeseHeaderDatei(dir_ + "plan.tfw");
    Insert(tif, "Ablage", "Luftbilder");
    const auto gdal = GdalCorners(tif);
    // Once the world file is renamed, the next two inserts can only use typed corners and then the
    // GeoTIFF's own georeferencing.
    ASSERT_EQ(std::rename((dir_ + "plan.tfw").c_str(), (dir_ + "plan.alt").c_str()), 0);
    // Without world file: the corners typed in, then nothing typed.
    form_->edImage.SetText(tif);
    form_->edImageExit();
    ASSERT_FALSE(form_->HasWorldFile());
    // Upper-left x goes into edObenRechts and the other corners follow in gdalinfo's order,
    // written with six decimals and a comma for the de_AT settings.
    form_->edObenRechts.SetText(FloatToStrSep(gdal[0], 6, ','));
    form_->edObenHoch.SetText(FloatToStrSep(gdal[1], 6, ','));
    form_->edUntenRechts.SetText(FloatToStrSep(gdal[2], 6, ','));
    form_->edUntenHoch.SetText(FloatToStrSep(gdal[3], 6, ','));
    // No new connection or class is picked; this click relies on the form still holding the
    // choices from the earlier Insert.
    form_->btOKClick();
    for (TEditVant* e :
         {&form_->edObenRechts, &form_->edObenHoch, &form_->edUntenRechts, &form_->edUntenHoch})
        e->SetText("");
    form_->btOKClick();
    ASSERT_TRUE(Messages().empty()) << Messages().front();

    const std::vector<Row> rows = Rows("Ablage", "Luftbilder");
    ASSERT_EQ(rows.size(), 3u);
    const std::array<double, 16> expected = MatrixOf(w);
    for (const Row& row : rows)
        for (std::size_t k = 0; k < 16; ++k)
            EXPECT_NEAR(row.raster.Matrix[k], expected[k], 1e-9) << row.id << " m" << k;
    EXPECT_EQ(rows[0].corners.size(), 4u);
    EXPECT_TRUE(rows[1].corners.empty()); // corners are stored with a world file only
    EXPECT_TRUE(rows[2].corners.empty());
}

TEST_F(ImageInsertTest, AllInTheFolderInsertsEveryImageOfTheKindWhateverItsLetterCase) {
    // Images lie in the folder and in a subfolder, with letter cases .tif, .TIF and .Tif, to test
    // recursion and case-blind matching.
    ASSERT_EQ(::mkdir((dir_ + "bilder").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir_ + "bilder/nord").c_str(), 0700), 0);
    const std::string first = Image("bilder/a.tif", "-co TFW=YES");
    Image("bilder/nord/b.TIF", "-co TFW=YES");
    // The world file is renamed to an upper-case extension, so it is still found beside b.TIF.
    ASSERT_EQ(std::rename((dir_ + "bilder/nord/b.tfw").c_str(), (dir_ + "bilder/nord/b.TFW").c_str()), 0);
    Image("bilder/nord/c.Tif", ""); // no world file: placed by its own georeferencing
    // The JPEG is of another kind than a.tif and is expected to stay out.
    Image("bilder/d.jpg", "-of JPEG");
    Insert(first, "Ablage", "Luftbilder");
    ASSERT_TRUE(form_->btAlle.Enabled());
    // Inserts the folder of the image last inserted; a.tif is already in it, and the expected
    // three rows show it is not added twice.
    form_->btAlleClick();
    ASSERT_TRUE(Messages().empty()) << Messages().front();
    const std::vector<Row> rows = Rows("Ablage", "Luftbilder");
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::string> files;
    for (const Row& r : rows) {
        // The pointer difference gives each row's position, so keys must be 1, 2, 3 in recordset
        // order.
        EXPECT_EQ(r.id, static_cast<long>(&r - rows.data()) + 1);
        files.push_back(std::string(r.raster.Dateiname.begin(), r.raster.Dateiname.end()));
    }
    // Sorted because the order in which the folder is walked is not what is being tested.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{dir_ + "bilder/a.tif", dir_ + "bilder/nord/b.TIF",
                                               dir_ + "bilder/nord/c.Tif"}));
    std::size_t withCorners = 0;
    for (const Row& r : rows) withCorners += r.corners.size() == 4 ? 1u : 0u;
    EXPECT_EQ(withCorners, 2u); // a and b have world files, c has none
}

struct RefusalCase {
    const char* name;
    const char* connection;
    const char* featureClass;
    const char* message;
};

// Gives gtest the case name instead of a byte dump when it prints a parameter.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

// Reuses the whole ImageInsertTest fixture, so every case has both connections and the prepared
// Access class.
class ImageRefusalTest : public ImageInsertTest, public ::testing::WithParamInterface<RefusalCase> {};

// A store that cannot take the class or the image says so, and keeps no row.
TEST_P(ImageRefusalTest, TheStoresMessageAndNoRow) {
    const RefusalCase& c = GetParam();
    const std::string tif = Image("plan.tif", "-co TFW=YES");
    Insert(tif, c.connection, c.featureClass);
    // Exactly one message, containing the store's own text.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find(c.message), std::string::npos) << Messages()[0];
    EXPECT_FALSE(form_->btAlle.Enabled());
    // For Access the refused class "Neu" must not have led to a row in Luftbilder; for the
    // GeoPackage, ogrinfo must find no table or a count of zero.
    if (std::string(c.connection) == "Ablage")
        EXPECT_TRUE(Rows("Ablage", "Luftbilder").empty());
    else // the class may stand, empty
        EXPECT_THAT(
            RunCommand("ogrinfo -ro -q " + ShellQuote(gpkg_) + " -sql 'SELECT COUNT(*) AS n FROM \"" +
                       c.featureClass + "\"'")
                .output,
            ::testing::AnyOf(::testing::HasSubstr("no such table"), ::testing::HasSubstr("n (Integer) = 0")));
}

// The case names double as test names through the generator lambda.
INSTANTIATE_TEST_SUITE_P(Stores, ImageRefusalTest,
                         ::testing::Values(RefusalCase{"AccessTakesNoNewClass", "Ablage", "Neu",
                                                       "Schemaänderungen sind nicht möglich!"},
                                           RefusalCase{"GeoPackageNewClass", "Paket", "Bilder",
                                                       "Raster not supported!"}),
                         [](const auto& p) { return std::string(p.param.name); });

// The command as the host runs it: the script presses both "Browse..." buttons, answers the
// dialogs with a GeoTIFF and a world file kept in another folder, cancels both dialogs once
// more, and inserts the image with "OK".
class ImageCommandRunTest : public ImageInsertTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ImageInsertTest::SetUp());
        // Registers the image command's library, so Run can create the command by its ProgID.
        ASSERT_NO_FATAL_FAILURE(Register({QZ_INSERTIMAGE_LIBRARY}));
    }

    CommandResult RunScript(const std::string& steps, const std::vector<std::string>& files) {
        std::string script = "form \"Rasterbild  Koordianten/Header 8.0.22\"\n" + steps + "end\n";
        // Each entry answers one file dialog in turn; "cancel" goes in unquoted, so {tif,
        // "cancel"} produces `file "<tif>"` followed by `file cancel`.
        for (const std::string& f : files) script += "file " + (f == "cancel" ? f : "\"" + f + "\"") + "\n";
        return Run("QZInsertImageByCoord.GMInsertImageByCo",
                   "connection Ablage type=QZGDO.Access location=\"" + dir_ + "ablage.mdb\" mode=1\n",
                   script);
    }
};

// The line the run prints when the image dialog opens, with its filter list; the answer follows
// right after the arrow.
constexpr const char* kOpenImage =
    "open dialog [TIFF (*.tif)|*.tif|Bitmap (*.bmp)|*.bmp|GIF (*.gif)|*.gif|PCX (*.pcx)|*.pcx|CALS "
    "(*.cal)|*.cal|Hitachi (*.hrf)|*.hrf|IGS (*.rlc, *.igs)|*.rlc,*.igs|JPeg (*.jpg)|*.jpg|Intergraph "
    "(*.cit,*.cot,*.crl,*.rgb,*.rle,*.tg4)|*.cit,*.cot,*.crl,*.rgb,*.rle,*.tg4|ECW (*.ecw)|*.ecw|SID "
    "(*.sid)|*.sid|jepeg (*jpeg)|*.jpeg|All Files (*.*)|*.*] -> ";
constexpr const char* kOpenHeader =
    "open dialog [TWF (Arc/Info) Header (*.tfw)|*.tfw|All Files (*.*)|*.*] -> ";

TEST_F(ImageCommandRunTest, BrowsedImageAndWorldFileAreInsertedCancelledDialogsChangeNothing) {
    const std::string tif = Image("plan.tif", "-co TFW=YES");
    // The world file is moved away from the image, so only the one browsed through the header
    // dialog can place it.
    ASSERT_EQ(::mkdir((dir_ + "welt").c_str(), 0700), 0);
    const std::string tfw = dir_ + "welt/plan.tfw";
    ASSERT_EQ(std::rename((dir_ + "plan.tfw").c_str(), tfw.c_str()), 0);

    const CommandResult r = RunScript("  click btBrowseImage\n  click btBrowseHeader\n"
                                      "  click btBrowseImage\n  click btBrowseHeader\n"
                                      "  pick cbConnection Ablage\n  pick cbFeatureClass Luftbilder\n"
                                      "  focus cbConnection\n  click btOK\n  click btAbbruch\n",
                                      {tif, tfw, "cancel", "cancel"});
    ASSERT_EQ(r.status, 0) << r.output;
    // Dialogs consume the answers in script order: the image gets tif, the header gets tfw, and
    // the second pair is cancelled.
    EXPECT_THAT(r.output, ::testing::HasSubstr(std::string(kOpenImage) + tif + "\n" + kOpenHeader + tfw +
                                               "\n" + kOpenImage + "Cancel\n" + kOpenHeader + "Cancel\n"));
    // "Abbruch" closes the form after "OK", and the run reports the form as cancelled; no "message
    // " line means no message box appeared.
    EXPECT_THAT(r.output, ::testing::HasSubstr("form Rasterbild  Koordianten/Header 8.0.22 -> Cancel"));
    EXPECT_THAT(r.output, ::testing::Not(::testing::HasSubstr("message ")));

    const std::vector<Row> rows = Rows("Ablage", "Luftbilder");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::string(rows[0].raster.Dateiname.begin(), rows[0].raster.Dateiname.end()), tif);
    // The cancelled second dialogs kept the earlier choices, so the matrix comes from the moved
    // world file.
    EXPECT_EQ(rows[0].raster.Matrix, MatrixOf(LeseHeaderDatei(tfw)));
    // Corners are stored only with a world file: the one of the other folder was used.
    const auto gdal = GdalCorners(tif);
    const char* names[] = {"LinksObenX", "LinksObenY", "RechtsUntenX", "RechtsUntenY"};
    for (std::size_t k = 0; k < 4; ++k) {
        ASSERT_EQ(rows[0].corners.count(names[k]), 1u) << names[k];
        EXPECT_NEAR(rows[0].corners.at(names[k]), gdal[k], 0.00005) << names[k];
    }
}

// Only the image dialog opens, and it is cancelled, so the image field stays empty.
TEST_F(ImageCommandRunTest, ACancelledImageDialogLeavesNothingToInsert) {
    const CommandResult r =
        RunScript("  click btBrowseImage\n  pick cbConnection Ablage\n"
                  "  pick cbFeatureClass Luftbilder\n  focus cbConnection\n  click btOK\n",
                  {"cancel"});
    // "OK" stays off without an image: the script's click is refused and the form cancelled.
    EXPECT_EQ(r.status, 1) << r.output;
    // The cancelled dialog is echoed with "Cancel".
    EXPECT_THAT(r.output, ::testing::HasSubstr(std::string(kOpenImage) + "Cancel\n"));
    // The script's click on the disabled "OK" is refused with this text, which ends the run with
    // status 1.
    EXPECT_THAT(r.output, ::testing::HasSubstr("'btOK' is not enabled"));
    // Nothing reached the class.
    EXPECT_TRUE(Rows("Ablage", "Luftbilder").empty());
}

} // namespace
} // namespace qz::test
