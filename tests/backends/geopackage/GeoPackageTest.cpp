// The GeoPackage database on files ogr2ogr wrote and on files it changed itself: the open
// (read-only and writable), the metadata built from the catalogue, the modification log,
// transactions, schema changes checked by SQLite's checks, GDAL's reader and validator, and
// hostile files.
#include "backends/geopackage/GeoPackage.h"

#include "core/database/GErrorsQZ.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GIndexQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/settings/ServerSettings.h"
#include "foundation/arrays/TArrayWithString.h"
#include "foundation/coords/KoordinatensystemKatalog.h"
#include "foundation/geom/GeometryUtilities.h"
#include "host/access/AccessDataServer.h"
#include "host/application/HostClasses.h"
#include "platform/dac/MemoryTable.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/support/MetadataView.h"
#include "tests/support/TempPattern.h"

#include <gmock/gmock.h>

#include <fstream>
#include <map>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using test::GPFolder;
using ::testing::HasSubstr;
using ::testing::Not;

// The registry and the host's coordinate-system object, once for the process.
class Environment : public ::testing::Environment {
public:
    // mkdtemp replaces the pattern's trailing placeholder characters in name's own buffer, so
    // after the call name holds the path of the directory it created. A null return fails the
    // environment's setup. The variable is exported before the host classes and the data server
    // are registered.
    void SetUp() override {
        std::string name = qz::test::TempPattern("qz_gpkg_registry_");
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir_ = name;
        ::setenv("QZ_REGISTRY_DIR", dir_.c_str(), 1);
        host::RegisterHostClasses();
        host::RegisterAccessDataServer();
    }
    // Removes the registry directory and everything written into it, once all tests have run.
    void TearDown() override { std::filesystem::remove_all(dir_); }

private:
    std::string dir_;
};
// The constant exists only so that the call runs during static initialisation, before the tests
// start. gtest owns the environment object from here on.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// The database with its logging switch in view.
class TGeoPackageProbe : public TGeoPackage {
public:
    // FDisableModLog is a member of TGeoPackage that the probe can reach as a subclass. The
    // read-only test uses it to check that an open without log tables switches logging off.
    bool DisableModLog() const { return FDisableModLog; }
};

// Two rows in CSV form for ogr2ogr. The first polygon has an inner ring. The metadata test expects
// area to come back as Double and name as Memo once AUTODETECT_TYPE picks the column types.
const char* const kParcels = "WKT,name,area\n"
                             "\"POLYGON((0 0,10 0,10 10,0 10,0 0),(2 2,3 2,3 3,2 2))\",north,100.5\n"
                             "\"POLYGON((20 0,30 0,30 10,20 10,20 0))\",south,100\n";
// Points that carry a Z value, matched by -nlt POINTZ below. The metadata test expects WriteZ but
// not WriteM.
const char* const kPoints = "WKT,code\n\"POINT Z (1 2 3)\",7\n\"POINT Z (4 5 6)\",8\n";
// No WKT column, so this layer becomes a table without geometry. Features reports it as
// "owners|-1|<null>".
const char* const kOwners = "owner,share\nMeier,0.5\nHuber,0.5\n";

class GeoPackageTest : public ::testing::Test {
protected:
    // Each test gets a fresh path inside folder_'s directory. The file only exists once a helper
    // or a test writes it.
    void SetUp() override { gpkg_ = folder_.Dir() + "store.gpkg"; }
    // Resets the process-wide server settings after every test, so a change made by one test
    // cannot reach the next.
    void TearDown() override { ServerSettings() = TServerSettings{}; }

    // A file with the parcels (a name with a dot and a blank), Z points and an attribute table.
    void WriteStandardFile() {
        // Each AddLayer call appends one layer to the same file. It passes the layer name, the CSV
        // text, an SRS string and extra ogr2ogr options.
        folder_.AddLayer(gpkg_, "my.parcels x", kParcels, "EPSG:31256",
                         "-nlt POLYGON -oo AUTODETECT_TYPE=YES");
        folder_.AddLayer(gpkg_, "points", kPoints, "EPSG:31256", "-nlt POINTZ -oo AUTODETECT_TYPE=YES");
        // The empty SRS argument goes with a layer that has no geometry column.
        folder_.AddLayer(gpkg_, "owners", kOwners, "", "-oo AUTODETECT_TYPE=YES");
    }
    // The third argument carries the read-only flag and the others stay empty. Tests that expect a
    // failed open catch the exception OpenDatabase throws through this helper.
    ComPtr<TGeoPackageProbe> Open(bool readOnly) {
        ComPtr<TGeoPackageProbe> db = ole::MakeComObject<TGeoPackageProbe>();
        db->OpenDatabase(gpkg_, Variant(), Variant::FromBool(readOnly), Variant(), Variant());
        return db;
    }
    // Runs the statement in the sqlite3 shell, outside any open connection. Its default output
    // separates columns with "|" and ends each row with a newline, so a single count comes back as
    // "2\n". The exit status is not checked.
    std::string Sql(const std::string& statement) {
        return test::RunCommand("sqlite3 " + test::ShellQuote(gpkg_) + " " + test::ShellQuote(statement))
            .output;
    }
    // Every GFeatures row the database serves, as "name|type|geometry field".
    static std::vector<std::string> Features(TGeoPackageProbe& db) {
        std::vector<std::string> rows;
        for (test::MetadataRow& row : test::MetadataRows(db, "GFeatures"))
            rows.push_back(
                row["FeatureName"] + "|" + row["GeometryType"] + "|" +
                (row["PrimaryGeometryFieldName"].empty() ? "<null>" : row["PrimaryGeometryFieldName"]));
        return rows;
    }
    // Expects one "ok" line for the file and one more for each R-tree table. With the standard
    // file's two R-trees that is "ok\nok\nok\n". GDAL's validator and ogrinfo must then succeed
    // and print no error.
    void ExpectValidFile() {
        std::string allOk = "ok\n";
        for (std::size_t i = RTreeCount(); i > 0; --i) allOk += "ok\n";
        EXPECT_EQ(test::SQLiteChecks(gpkg_), allOk);
        const test::CommandResult validated = test::ValidateGpkg(gpkg_);
        EXPECT_EQ(validated.status, 0) << validated.output;
        EXPECT_THAT(validated.output, ::testing::Not(HasSubstr("Error"))) << validated.output;
        const test::CommandResult info = test::RunCommand("ogrinfo -ro -al -so " + test::ShellQuote(gpkg_));
        EXPECT_EQ(info.status, 0) << info.output;
        EXPECT_THAT(info.output, ::testing::Not(HasSubstr("ERROR"))) << info.output;
    }
    // Counts the tables whose CREATE statement is a virtual table using the rtree module.
    // std::stoul throws if sqlite3 prints anything that is not a number.
    std::size_t RTreeCount() {
        const std::string n = Sql("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND sql LIKE "
                                  "'CREATE VIRTUAL TABLE%rtree%'");
        return static_cast<std::size_t>(std::stoul(n));
    }

    // folder_ supplies the directory for gpkg_ and writes the ogr2ogr layers into it.
    GPFolder folder_;
    std::string gpkg_;
};

// ---- Opening and metadata.

TEST_F(GeoPackageTest, MetadataComesFromTheCatalogue) {
    // Builds the file with three layers and opens it writable.
    WriteStandardFile();
    ComPtr<TGeoPackageProbe> db = Open(false);
    // UnorderedElementsAre accepts the three rows in any order. It fails on an extra or a missing
    // row, so each catalogue table must give exactly one feature row.
    EXPECT_THAT(Features(*db),
                ::testing::UnorderedElementsAre("my.parcels x|2|geom", "points|10|geom", "owners|-1|<null>"));
    // Each geometry column names the coordinate system made from its srs_id's row.
    TGeomProp parcels;
    // GetGeomProp reports through its return value whether the table and column were found, and
    // fills parcels only when they were.
    ASSERT_TRUE(db->GetGeomProp("my.parcels x", "geom", parcels));
    TKoordinatensystemEintrag entry;
    // Looks up the GUID from the geometry properties in the database's coordinate-system array.
    // The code found there must be the EPSG code the layer was written with.
    SucheCSName(db->CSArray(), parcels.GUID, entry);
    EXPECT_EQ(entry.Code, 31256);
    EXPECT_EQ(parcels.SRID, 31256);
    bool listed = false;
    // The coordinate system must also appear as a row of the GCoordSystem metadata. The || keeps
    // listed true once a match is seen.
    for (test::MetadataRow& row : test::MetadataRows(*db, "GCoordSystem"))
        listed = listed || row["CSGUID"] == parcels.GUID;
    EXPECT_TRUE(listed);
    TGeomProp points;
    ASSERT_TRUE(db->GetGeomProp("points", "geom", points));
    EXPECT_TRUE(points.WriteZ);
    EXPECT_FALSE(points.WriteM);

    // The table definition: the key is required and indexed; the geometry carries its type.
    ComPtr<TGTableDefQZ> def = db->TableDefs().Find("my.parcels x");
    ASSERT_TRUE(def);
    // The types are keyed by field name, so the comparison does not depend on the order of the
    // fields.
    std::map<std::string, int32_t> types;
    for (std::size_t i = 0; i < def->Fields()->Count(); ++i)
        types[def->Fields()->At(i)->Name()] = def->Fields()->At(i)->Type();
    EXPECT_EQ(types, (std::map<std::string, int32_t>{{"fid", gdo::GdoType::Long},
                                                     {"geom", gdo::GdoType::SpatialGeometry},
                                                     {"name", gdo::GdoType::Memo},
                                                     {"area", gdo::GdoType::Double}}));
    // A single index, which is the key's index. The R-tree is not counted among the definition's
    // indexes.
    EXPECT_EQ(def->Indexes()->Count(), 1u);
    // Compared ignoring case, since the key name's spelling may differ from the column's.
    EXPECT_TRUE(rtl::AnsiSameText(db->GetPrimKeyFieldName("my.parcels x"), "fid"));
    // Each count is the number of CSV rows written for that layer.
    EXPECT_EQ(db->GetTableRecordCount("my.parcels x"), 2);
    EXPECT_EQ(db->GetTableRecordCount("owners"), 2);
    // The log tables are offered although gpkg_contents does not list them.
    EXPECT_TRUE(db->TableDefs().Find("GM_MODIFICATIONLOG"));
}

TEST_F(GeoPackageTest, ReadOnlyOpenChangesNoByteOfTheFile) {
    WriteStandardFile();
    // The raw bytes are kept so the whole file can be compared after the connection is gone.
    const std::string before = test::ReadBytes(gpkg_);
    {
        ComPtr<TGeoPackageProbe> db = Open(true);
        // Without log tables the file is read without logging, yet transactions still work.
        EXPECT_TRUE(db->ReadOnly());
        EXPECT_TRUE(db->DisableModLog());
        EXPECT_FALSE(db->SchemaUpdatable());
        EXPECT_FALSE(db->Updatable());
        // Both calls must work without throwing even on a read-only connection.
        db->BeginTrans();
        db->Rollback();
        // A read-only connection registers no table for logging and answers -1.
        EXPECT_EQ(db->GetModifiedTableID("points"), -1);
        // Schema changes are refused on a read-only connection with an exception.
        EXPECT_THROW(db->CreateTableDef(Variant::FromString("new")), Exception);
        db->Close();
    }
    // EXPECT_TRUE instead of EXPECT_EQ keeps gtest from printing both files' bytes when they
    // differ.
    EXPECT_TRUE(test::ReadBytes(gpkg_) == before) << "the file changed";
    // No rollback journal or WAL file may be left next to the database either.
    EXPECT_FALSE(std::filesystem::exists(gpkg_ + "-journal"));
    EXPECT_FALSE(std::filesystem::exists(gpkg_ + "-wal"));
}

TEST_F(GeoPackageTest, FilesThatCannotBeOpenedAreReportedAndLeftAlone) {
    // A missing file is not made; a SQLite file that is no GeoPackage gets no log tables.
    ComPtr<TGeoPackageProbe> missing = ole::MakeComObject<TGeoPackageProbe>();
    // No file exists at gpkg_ yet, so the open must fail.
    EXPECT_THROW(missing->OpenDatabase(gpkg_, Variant(), Variant(), Variant(), Variant()), Exception);
    EXPECT_FALSE(std::filesystem::exists(gpkg_));
    // The failed open leaves exactly one entry in the error collection.
    EXPECT_THAT(missing->Errors().Count(), 1u);

    // The sqlite3 shell creates the file with one plain table, so it is an SQLite database that
    // has no gpkg_contents.
    Sql("CREATE TABLE t(a)");
    const std::string before = test::ReadBytes(gpkg_);
    try {
        // Open returns only if the open succeeds, and reaching the next line is a failure.
        Open(false);
        ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("gpkg_contents"));
    }
    EXPECT_TRUE(test::ReadBytes(gpkg_) == before) << "the file changed";
}

// A file that is no SQLite database is named for what it is, not by what SQLite's first read of
// it says ("file is not a database"), and keeps its bytes.
TEST_F(GeoPackageTest, AFileThatIsNoGeoPackageIsNamedForWhatItIs) {
    // Each case gives a label, the file's content and the end of the message that is expected. The
    // std::string constructors that take a count keep embedded zero bytes that a C string would
    // cut off.
    const struct {
        const char* name;
        std::string bytes;
        const char* what;
    } cases[] = {
        {"text", "WKT,name\n\"POINT (1 2)\",a\n", "ist eine Textdatei"},
        {"jet", std::string("\0\x01\0\0Standard Jet DB\0", 20) + std::string(200, '\0'),
         "ist eine Access-Datenbank"},
        {"binary", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\x01'),
         "ist keine SQLite-Datenbank"},
    };
    // Every case overwrites the same path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the open reads it.
        std::ofstream(gpkg_, std::ios::binary | std::ios::trunc) << c.bytes;
        try {
            Open(false);
            ADD_FAILURE() << "opened";
        } catch (const Exception& e) {
            // The message must name the file's path followed by the case's own description.
            EXPECT_THAT(e.what(), HasSubstr("Die Datei ist kein GeoPackage: " + gpkg_ + " " + c.what));
            EXPECT_THAT(e.what(), Not(HasSubstr("file is not a database")));
        }
        // The failed open must leave the file's bytes exactly as written.
        EXPECT_EQ(test::ReadBytes(gpkg_), c.bytes);
    }
}

// ---- Modification log and transactions.

TEST_F(GeoPackageTest, ModificationLogIsKeptInTheFile) {
    WriteStandardFile();
    ComPtr<TGeoPackageProbe> db = Open(false);
    ASSERT_FALSE(db->ReadOnly());
    // The first call registers the table for logging and returns a positive id.
    const int32_t id = db->GetModifiedTableID("my.parcels x");
    EXPECT_GT(id, 0);
    // A second call returns the same id, so a table is registered once rather than on every call.
    EXPECT_EQ(db->GetModifiedTableID("my.parcels x"), id);
    // The key as the key cache spells it; SQLite's names ignore letter case.
    EXPECT_EQ(Sql("SELECT TableName, upper(KeyField1) FROM GM_MODIFIEDTABLES"), "my.parcels x|FID\n");
    // Writes one log entry of type 2 for key value 4711 of the registered table.
    db->InsertModificationLog(2, id, "4711");
    // Comparing SESSIONID inside the query yields 1 when it matches the connection's session. That
    // way the regex needs no session number.
    const std::string row =
        Sql("SELECT Type, ModifiedTableId, SESSIONID = " + std::to_string(db->SessionID()) +
            ", KeyValue1, ModifiedDate FROM GM_MODIFICATIONLOG");
    // The date must be a local timestamp with milliseconds and no time-zone suffix, unlike
    // gpkg_contents.last_change, which ends in Z.
    EXPECT_THAT(row,
                ::testing::MatchesRegex("2\\|" + std::to_string(id) +
                                        "\\|1\\|4711\\|[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\\.[0-9]{3}\n"));
    // The connection is closed before the file is checked with sqlite3 and GDAL.
    db->Close();
    ExpectValidFile();
}

TEST_F(GeoPackageTest, RollbackUndoesEditsAlsoWithLoggingOff) {
    WriteStandardFile();
    ComPtr<TGeoPackageProbe> db = Open(false);
    // Logging is switched off before the transaction, so the rollback must work without the log
    // tables being written.
    db->SetDisableModificationLogging(true);
    db->BeginTrans();
    db->ExecSQL("DELETE FROM owners");
    try {
        // Closing while a transaction is open must throw cLaufendeTransaktion. The connection
        // stays usable, as the Rollback and Close that follow show.
        db->Close();
        ADD_FAILURE() << "closed inside a transaction";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), cLaufendeTransaktion);
    }
    db->Rollback();
    db->Close();
    // Both owners rows are back after the rollback.
    EXPECT_EQ(Sql("SELECT count(*) FROM owners"), "2\n");
}

// ---- Schema changes.

class GeoPackageSchemaTest : public GeoPackageTest {
protected:
    // A new definition with an auto-increment key, attributes and one geometry field.
    void CreateTable(TGeoPackageProbe& db, const std::string& name, int32_t geometryType,
                     const std::string& guid) {
        // Nothing is written to the file until the definition is appended to TableDefs at the end.
        ComPtr<gdo::GTableDef> def = db.CreateTableDef(Variant::FromString(name.c_str()));
        auto* tableDef = dynamic_cast<TGTableDefQZ*>(def.get());
        ASSERT_NE(tableDef, nullptr);
        // Each field is created through the definition and appended to its Fields at once. It is
        // returned so the caller can still set attributes or a geometry type on it.
        const auto field = [&](const char* fieldName, int32_t type) -> ComPtr<gdo::GField> {
            ComPtr<gdo::GField> f;
            EXPECT_EQ(tableDef->raw_CreateField(Variant::FromString(fieldName), Variant::FromI4(type),
                                                Variant(), f.out()),
                      S_OK);
            tableDef->Fields()->Append(ComPtr<TGFieldQZ>(dynamic_cast<TGFieldQZ*>(f.get())));
            return f;
        };
        ComPtr<gdo::GField> key = field("ID", gdo::GdoType::Long);
        // ID is made an auto-increment field, so inserts that leave ID out get their numbers from
        // the table.
        key->put_Attributes(gdo::GdoAttribute::AutoIncrField | gdo::GdoAttribute::FixedField);
        field("Bezeichnung", gdo::GdoType::Text);
        field("Wert", gdo::GdoType::Double);
        ComPtr<gdo::GField> geometry = field("Geometrie", gdo::GdoType::SpatialGeometry);
        // The geometry type is set before the coordinate system.
        ASSERT_EQ(geometry->put_SubType(geometryType), S_OK);
        ASSERT_EQ(
            dynamic_cast<TGFieldQZ*>(geometry.get())->put_CoordSystemGUID(Variant::FromString(guid.c_str())),
            S_OK);
        // Appending the definition is the step that writes the table and its catalogue rows. The
        // trigger test relies on this when it expects the throw from inside CreateTable.
        db.TableDefs().Append(ComPtr<TGTableDefQZ>(tableDef));
    }
    // Returns the GUID the database's coordinate-system array holds for an EPSG code.
    std::string GuidOf(TGeoPackageProbe& db, int32_t code) { return SucheCSCode(db.CSArray(), code); }
    // Adds a geometry field to a table that already exists, so the change reaches the file while
    // the connection is open. succeeds states whether setting the coordinate system is expected to
    // work. The field is returned in either case.
    ComPtr<TGFieldQZ> AddGeometry(TGeoPackageProbe& db, const std::string& table, const char* name,
                                  int32_t type, bool succeeds = true) {
        ComPtr<TGTableDefQZ> def = db.TableDefs().Find(table);
        ComPtr<gdo::GField> f;
        EXPECT_EQ(def->raw_CreateField(Variant::FromString(name),
                                       Variant::FromI4(gdo::GdoType::SpatialGeometry), Variant(), f.out()),
                  S_OK);
        auto* field = dynamic_cast<TGFieldQZ*>(f.get());
        // The type comes first, so that the coordinate-system call below is the one that creates
        // the column.
        EXPECT_EQ(field->put_SubType(type), S_OK);
        // The column is made once both the type and the coordinate system are known.
        EXPECT_EQ(SUCCEEDED(field->put_CoordSystemGUID(Variant::FromString(GuidOf(db, 31256).c_str()))),
                  succeeds);
        return ComPtr<TGFieldQZ>(field);
    }
};

// A value of SRS 31256 as SpatiaLite writes it, as an SQL blob literal: our connection offers
// SpatiaLite's constructors to no statement.
std::string GpbLiteral(const std::string& wkt) {
    const test::CommandResult r =
        test::RunCommand("sqlite3 -cmd '.load mod_spatialite' :memory: " +
                         test::ShellQuote("SELECT hex(AsGPB(GeomFromText('" + wkt + "', 31256)))"));
    std::string hex = r.output;
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
    // hex() prints upper-case digits only. Anything else, such as an error text from a missing
    // module, throws rather than producing a broken statement.
    if (r.status != 0 || hex.empty() || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        throw std::runtime_error("SpatiaLite wrote no value of " + wkt + ": " + r.output);
    return "X'" + hex + "'";
}

TEST_F(GeoPackageSchemaTest, NewFeatureTableIsAValidGeoPackageTable) {
    WriteStandardFile();
    {
        ComPtr<TGeoPackageProbe> db = Open(false);
        // The table name holds a double quote, an umlaut, a blank and brackets. The statements
        // below quote it by doubling the inner double quote.
        CreateTable(*db, "Grund\"stücke [neu]", GDOGeometryType::Areal, GuidOf(*db, 31256));
        // Rows inserted on the connection fill the R-tree through the triggers.
        db->ExecSQL("INSERT INTO \"Grund\"\"stücke [neu]\" (Bezeichnung, Geometrie) VALUES ('a', " +
                    GpbLiteral("MULTIPOLYGON(((0 0,5 0,5 5,0 0)))") + ")");
        // Setting the geometry to NULL must take the first row's entry out of the R-tree through
        // the update trigger.
        db->ExecSQL("UPDATE \"Grund\"\"stücke [neu]\" SET Geometrie = NULL");
        // After the second insert the R-tree holds one entry, the one whose minx is 1, while the
        // table holds two rows.
        db->ExecSQL("INSERT INTO \"Grund\"\"stücke [neu]\" (Bezeichnung, Geometrie) VALUES ('b', " +
                    GpbLiteral("MULTIPOLYGON(((1 1,6 1,6 6,1 1)))") + ")");
        db->Close();
    }
    // The catalogue must list the new table as features, with its SRS and the table name as
    // identifier.
    EXPECT_EQ(Sql("SELECT data_type, srs_id, identifier FROM gpkg_contents WHERE table_name = 'Grund\"stücke "
                  "[neu]'"),
              "features|31256|Grund\"stücke [neu]\n");
    // An areal field is registered as MULTIPOLYGON without Z or M.
    EXPECT_EQ(
        Sql("SELECT geometry_type_name, z, m FROM gpkg_geometry_columns WHERE column_name = 'Geometrie'"),
        "MULTIPOLYGON|0|0\n");
    // Only the second row's entry remains, so the count is 1 and min(minx) is 1.0.
    EXPECT_EQ(Sql("SELECT count(*), min(minx) FROM \"rtree_Grund\"\"stücke [neu]_Geometrie\""), "1|1.0\n");
    // feature_count counts both rows, including the one whose geometry is NULL.
    EXPECT_EQ(Sql("SELECT feature_count FROM gpkg_ogr_contents WHERE table_name = 'Grund\"stücke [neu]'"),
              "2\n");
    // last_change is a UTC timestamp with milliseconds and a Z suffix.
    EXPECT_THAT(
        Sql("SELECT last_change FROM gpkg_contents WHERE table_name = 'Grund\"stücke [neu]'"),
        ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z\n"));
    ExpectValidFile();
    // GDAL reads the layer back with its type, system and both rows.
    const test::CommandResult info = test::RunCommand("ogrinfo -ro -so " + test::ShellQuote(gpkg_) + " " +
                                                      test::ShellQuote("Grund\"stücke [neu]"));
    EXPECT_THAT(info.output, HasSubstr("Geometry: Multi Polygon"));
    EXPECT_THAT(info.output, HasSubstr("Feature Count: 2"));
    EXPECT_THAT(info.output, HasSubstr("31256"));
}

// A client's transaction that made one table and dropped another, rolled back: the file, the
// table definitions and the cached field properties are as before it, and the same table can
// be made again.
TEST_F(GeoPackageSchemaTest, ARollbackTakesBackTheTablesTheTransactionMadeAndDropped) {
    WriteStandardFile();
    {
        ComPtr<TGeoPackageProbe> db = Open(false);
        // The GUID is fetched before the transaction and used again for the second CreateTable.
        const std::string guid = GuidOf(*db, 31256);
        db->BeginTrans();
        CreateTable(*db, "neu", GDOGeometryType::Areal, guid);
        ASSERT_TRUE(db->TableDefs().Find("neu"));
        // points is dropped inside the same transaction that created neu.
        ASSERT_EQ(db->TableDefs().raw_Delete(ole::Bstr("points").get()), S_OK);
        ASSERT_FALSE(db->TableDefs().Find("points"));
        db->Rollback();

        EXPECT_FALSE(db->TableDefs().Find("neu")) << "the rolled-back table keeps its definition";
        // An index of zero or below means no geometry properties are cached for the table. The
        // rolled-back table must keep none, while points must get its own back.
        EXPECT_LE(db->GetGeomPropIndex("neu", "Geometrie"), 0);
        ComPtr<TGTableDefQZ> points = db->TableDefs().Find("points");
        ASSERT_TRUE(points) << "the dropped table lost its definition";
        EXPECT_GT(db->GetGeomPropIndex("points", "geom"), 0);
        EXPECT_GT(points->Fields()->Count(), 0u);

        // Creating neu again in a new transaction would fail if the rolled-back table, its
        // catalogue rows or its cached definition had survived.
        db->BeginTrans();
        CreateTable(*db, "neu", GDOGeometryType::Areal, guid);
        db->ExecSQL("INSERT INTO neu (Bezeichnung, Geometrie) VALUES ('a', " +
                    GpbLiteral("MULTIPOLYGON(((0 0,5 0,5 5,0 0)))") + ")");
        db->CommitTrans();
        db->Close();
    }
    // Exactly one geometry_columns row, so the rolled-back first creation left none behind.
    EXPECT_EQ(Sql("SELECT count(*) FROM gpkg_geometry_columns WHERE table_name = 'neu'"), "1\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM neu"), "1\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM points"), "2\n");
    ExpectValidFile();
}

// A primary index over one integer field makes that field the table's INTEGER PRIMARY KEY, so
// that a class whose key numbers come from its client is still a valid feature table (GDAL
// takes the key as its FID column); any other index leaves the columns as they are.
struct PrimaryKeyCase {
    const char* name;
    int32_t keyType;
    std::vector<const char*> indexFields; // empty: no index
    const char* pkColumn;                 // what pragma table_info reports as the key
};

// gtest prints a failing parameter with this overload instead of dumping the struct's bytes.
void PrintTo(const PrimaryKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class GeoPackagePrimaryKeyTest : public GeoPackageSchemaTest,
                                 public ::testing::WithParamInterface<PrimaryKeyCase> {};

TEST_P(GeoPackagePrimaryKeyTest, PrimaryIndexOverOneIntegerFieldIsTheKey) {
    const PrimaryKeyCase& c = GetParam();
    WriteStandardFile();
    {
        ComPtr<TGeoPackageProbe> db = Open(false);
        ComPtr<gdo::GTableDef> def = db->CreateTableDef(Variant::FromString("Linien"));
        auto* tableDef = dynamic_cast<TGTableDefQZ*>(def.get());
        ASSERT_NE(tableDef, nullptr);
        const auto field = [&](const char* fieldName, int32_t type) {
            ComPtr<gdo::GField> f;
            EXPECT_EQ(tableDef->raw_CreateField(Variant::FromString(fieldName), Variant::FromI4(type),
                                                Variant(), f.out()),
                      S_OK);
            tableDef->Fields()->Append(ComPtr<TGFieldQZ>(dynamic_cast<TGFieldQZ*>(f.get())));
            return f;
        };
        // The key field's type comes from the case, so the TextField case gets a text key.
        ComPtr<gdo::GField> id = field("ID", c.keyType);
        ASSERT_EQ(id->put_Required(VARIANT_TRUE), S_OK);
        ASSERT_EQ(id->put_Attributes(33), S_OK);
        field("NAME", gdo::GdoType::Text);
        ComPtr<gdo::GField> geometry = field("GEOMETRY", gdo::GdoType::SpatialGeometry);
        ASSERT_EQ(geometry->put_SubType(GDOGeometryType::Linear), S_OK);
        ASSERT_EQ(dynamic_cast<TGFieldQZ*>(geometry.get())
                      ->put_CoordSystemGUID(Variant::FromString(GuidOf(*db, 31256).c_str())),
                  S_OK);
        // Only cases with index fields get a primary, unique, required index named LinienPRIMKEY.
        if (!c.indexFields.empty()) {
            ComPtr<gdo::GIndex> index;
            ASSERT_EQ(tableDef->raw_CreateIndex(Variant::FromString("LinienPRIMKEY"), index.out()), S_OK);
            ASSERT_EQ(index->put_Primary(VARIANT_TRUE), S_OK);
            ASSERT_EQ(index->put_Unique(VARIANT_TRUE), S_OK);
            ASSERT_EQ(index->put_Required(VARIANT_TRUE), S_OK);
            auto* indexQZ = dynamic_cast<TGIndexQZ*>(index.get());
            ASSERT_NE(indexQZ, nullptr);
            for (const char* name : c.indexFields) {
                ComPtr<gdo::GField> f; // the index keeps the fields it creates
                ASSERT_EQ(index->raw_CreateField(Variant::FromString(name), Variant::FromI4(c.keyType),
                                                 Variant::FromI4(4), f.out()),
                          S_OK);
            }
            // The index is appended to the definition before the definition is appended to
            // TableDefs.
            tableDef->Indexes()->Append(ComPtr<TGIndexQZ>(indexQZ));
        }
        // NoIndex, TextField and TwoFields take this branch. Appending must throw and leave
        // neither the table nor a gpkg_contents row in the file.
        if (!*c.pkColumn) {
            // Without a key the geometry column cannot be indexed: nothing is left behind.
            EXPECT_THROW(db->TableDefs().Append(ComPtr<TGTableDefQZ>(tableDef)), std::exception);
            db->Close();
            EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE name = 'Linien'"), "0\n");
            EXPECT_EQ(Sql("SELECT count(*) FROM gpkg_contents WHERE table_name = 'Linien'"), "0\n");
            return;
        }
        // With a single integer field in the primary index, appending succeeds and writes the
        // table.
        db->TableDefs().Append(ComPtr<TGTableDefQZ>(tableDef));
        // The client's own numbers are kept, also those it writes through a recordset.
        db->ExecSQL("INSERT INTO Linien (ID, NAME, GEOMETRY) VALUES (7, 'a', " +
                    GpbLiteral("MULTILINESTRING((0 0,5 0))") + ")");
        ComPtr<gdo::GRecordset> rs =
            db->OpenRecordset("Linien", Variant(), Variant(), Variant(), Variant(), Variant());
        ASSERT_EQ(rs->raw_AddNew(), S_OK);
        ComPtr<gdo::GFields> fields;
        ASSERT_EQ(rs->get_GFields(fields.out()), S_OK);
        ComPtr<gdo::GField> idValue;
        ASSERT_EQ(fields->get_Item(Variant::FromString("ID"), idValue.out()), S_OK);
        // The key value is set by field name before Update writes the new row.
        ASSERT_EQ(idValue->put_Value(Variant::FromI4(9)), S_OK);
        ASSERT_EQ(rs->raw_Update(), S_OK);
        rs->raw_Close();
        db->Close();
    }
    // group_concat lists the columns marked as key. In the IndexNamesTheFieldInOtherCase case the
    // index names "id", yet the column keeps its defined spelling ID.
    EXPECT_EQ(Sql("SELECT group_concat(name) FROM pragma_table_info('Linien') WHERE pk > 0"),
              std::string(c.pkColumn) + "\n");
    // Ordered by ID, the stored keys must be exactly 7 and 9.
    EXPECT_EQ(Sql("SELECT group_concat(ID) FROM (SELECT ID FROM Linien ORDER BY ID)"), "7,9\n");
    // The key column is NOT NULL, as the field was made required.
    EXPECT_EQ(Sql("SELECT \"notnull\" FROM pragma_table_info('Linien') WHERE name = 'ID'"), "1\n");
    ExpectValidFile();
    const test::CommandResult info =
        test::RunCommand("ogrinfo -ro -so " + test::ShellQuote(gpkg_) + " Linien");
    // GDAL must take ID as the layer's FID column and count both rows.
    EXPECT_THAT(info.output, HasSubstr("FID Column = ID"));
    EXPECT_THAT(info.output, HasSubstr("Feature Count: 2"));
}

// The last argument names each instantiated test after its case. gtest allows only letters, digits
// and underscores in these names.
INSTANTIATE_TEST_SUITE_P(
    Keys, GeoPackagePrimaryKeyTest,
    ::testing::Values(PrimaryKeyCase{"LongField", gdo::GdoType::Long, {"ID"}, "ID"},
                      PrimaryKeyCase{"IndexNamesTheFieldInOtherCase", gdo::GdoType::Long, {"id"}, "ID"},
                      PrimaryKeyCase{"NoIndex", gdo::GdoType::Long, {}, ""},
                      PrimaryKeyCase{"TextField", gdo::GdoType::Text, {"ID"}, ""},
                      PrimaryKeyCase{"TwoFields", gdo::GdoType::Long, {"ID", "NAME"}, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// Each case adds a geometry field of the given type to the owners table. It lists the extra
// columns the table gains, the type name in gpkg_geometry_columns and the type GFeatures reports
// after a new open.
struct SideColumnCase {
    const char* name;
    int32_t geometryType;
    const char* sideColumns; // the columns the table gains besides the geometry
    const char* typeName;    // gpkg_geometry_columns
    const char* featureType; // GFeatures after a new open
};
void PrintTo(const SideColumnCase& c, std::ostream* os) {
    *os << c.name;
}

class SideColumns : public GeoPackageSchemaTest, public ::testing::WithParamInterface<SideColumnCase> {};

// The first connection is released at the closing brace without Close. Its changes must already be
// in the file when sqlite3 reads it.
TEST_P(SideColumns, FollowTheGeometryTypeAndAreFoundAgain) {
    const SideColumnCase& c = GetParam();
    WriteStandardFile();
    {
        ComPtr<TGeoPackageProbe> db = Open(false);
        AddGeometry(*db, "owners", "Lage", c.geometryType);
    }
    // In LIKE the underscore matches any one character, so 'Lage_%' needs at least one character
    // after Lage. The geometry column Lage itself is therefore left out. When no column matches,
    // group_concat gives NULL and the shell prints an empty line.
    EXPECT_EQ(
        Sql("SELECT group_concat(name || ' ' || type, ',') FROM pragma_table_info('owners') WHERE name LIKE "
            "'Lage_%'"),
        std::string(c.sideColumns) + "\n");
    EXPECT_EQ(Sql("SELECT geometry_type_name FROM gpkg_geometry_columns WHERE table_name = 'owners'"),
              std::string(c.typeName) + "\n");
    ExpectValidFile();
    // A fresh connection reads the table again, so the type it reports comes from the file rather
    // than from the first connection's cache.
    ComPtr<TGeoPackageProbe> db = Open(false);
    EXPECT_THAT(Features(*db), ::testing::Contains(std::string("owners|") + c.featureType + "|Lage"));
}

// The Text case gains three side columns and is reported with a type other than the one it was
// created with. The Line case gains none.
INSTANTIATE_TEST_SUITE_P(
    GeoPackage, SideColumns,
    ::testing::Values(SideColumnCase{"Point", 10, "Lage_OR REAL", "MULTIPOINT", "10"},
                      SideColumnCase{"AnySpatial", 3, "Lage_OR REAL", "GEOMETRYCOLLECTION", "3"},
                      SideColumnCase{"Text", 5, "Lage_TEXT TEXT,Lage_RO REAL,Lage_TF INTEGER", "MULTIPOINT",
                                     "33"},
                      SideColumnCase{"Line", 1, "", "MULTILINESTRING", "1"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(GeoPackageSchemaTest, DroppingTheGeometryFieldRemovesEverythingThatNamesIt) {
    WriteStandardFile();
    ComPtr<TGeoPackageProbe> db = Open(false);
    // The field is added and dropped on the same connection. Every catalogue row, index and column
    // it made must go with it.
    ComPtr<TGFieldQZ> field = AddGeometry(*db, "owners", "Lage", GDOGeometryType::Point);
    db->DropField(*field);
    // The pattern also covers the shadow tables SQLite creates for an rtree virtual table.
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE name LIKE 'rtree_owners_Lage%'"), "0\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM gpkg_extensions WHERE table_name = 'owners'"), "0\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM gpkg_geometry_columns WHERE table_name = 'owners'"), "0\n");
    // Without its only geometry column the table returns to being an attributes table.
    EXPECT_EQ(Sql("SELECT data_type FROM gpkg_contents WHERE table_name = 'owners'"), "attributes\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM pragma_table_info('owners') WHERE name LIKE 'Lage%'"), "0\n");
    // The connection's own cache must no longer name a primary geometry field for owners.
    EXPECT_EQ(db->GetPrimGeomFieldName("owners"), "");
    db->Close();
    ExpectValidFile();
}

TEST_F(GeoPackageSchemaTest, DroppingATableOfGdalsRemovesItsIndexAndCatalogueRows) {
    WriteStandardFile();
    ComPtr<TGeoPackageProbe> db = Open(false);
    ComPtr<TGTableDefQZ> def = db->TableDefs().Find("my.parcels x");
    ASSERT_TRUE(def);
    // Drops a table that ogr2ogr wrote, which has its own R-tree, triggers and catalogue rows.
    db->DropTable(*def);
    db->Close();
    // The pattern matches the table itself and every R-tree table or trigger whose name contains
    // it.
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE name LIKE '%my.parcels x%'"), "0\n");
    // The catalogue table's name is streamed into the message, so a failure shows which table
    // still lists the dropped one.
    for (const char* catalogue :
         {"gpkg_contents", "gpkg_ogr_contents", "gpkg_geometry_columns", "gpkg_extensions"})
        EXPECT_EQ(
            Sql(std::string("SELECT count(*) FROM ") + catalogue + " WHERE table_name = 'my.parcels x'"),
            "0\n")
            << catalogue;
    ExpectValidFile();
}

// A new table pending (defined, not yet appended) holds back the changes of its own fields
// only, which its CREATE TABLE makes: a field of another table is added and dropped at once.
TEST_F(GeoPackageSchemaTest, APendingNewTableHoldsBackOnlyItsOwnFieldChanges) {
    WriteStandardFile();
    ComPtr<TGeoPackageProbe> db = Open(false);
    // The definition stays pending because it is never appended to TableDefs.
    ComPtr<gdo::GTableDef> pending = db->CreateTableDef(Variant::FromString("neu"));
    auto* pendingDef = dynamic_cast<TGTableDefQZ*>(pending.get());
    ASSERT_NE(pendingDef, nullptr);

    // While neu is pending, a geometry field on another table is still written to the file at
    // once.
    ComPtr<TGFieldQZ> field = AddGeometry(*db, "owners", "Lage", GDOGeometryType::Point);
    EXPECT_EQ(Sql("SELECT count(*) FROM gpkg_geometry_columns WHERE table_name = 'owners'"), "1\n");
    db->DropField(*field);
    EXPECT_EQ(Sql("SELECT count(*) FROM pragma_table_info('owners') WHERE name LIKE 'Lage%'"), "0\n");

    // The pending table's own field waits for the table.
    ComPtr<gdo::GField> own;
    // A field created on the pending definition waits for that definition to be appended, so no
    // table neu appears yet.
    ASSERT_EQ(pendingDef->raw_CreateField(Variant::FromString("Name"), Variant::FromI4(gdo::GdoType::Text),
                                          Variant(), own.out()),
              S_OK);
    pendingDef->Fields()->Append(ComPtr<TGFieldQZ>(dynamic_cast<TGFieldQZ*>(own.get())));
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE name = 'neu'"), "0\n");
    // The connection still reports the same pending definition.
    EXPECT_EQ(db->NewTableDef().get(), pendingDef);
    db->Close();
}

TEST_F(GeoPackageSchemaTest, ReRegisteringAGeometryKeepsItsValuesIndexed) {
    WriteStandardFile();
    ComPtr<TGeoPackageProbe> db = Open(false);
    ComPtr<TGTableDefQZ> def = db->TableDefs().Find("points");
    ASSERT_TRUE(def);
    TGFieldQZ* geometry = nullptr;
    for (std::size_t i = 0; i < def->Fields()->Count(); ++i)
        if (def->Fields()->At(i)->Name() == "geom") geometry = def->Fields()->At(i).get();
    ASSERT_NE(geometry, nullptr);
    // Re-registers the existing geometry column of points in place.
    db->ModifyField(*def, *geometry);
    db->Close();
    // Both points must still have their R-tree entries after the column is registered again.
    EXPECT_EQ(Sql("SELECT count(*) FROM rtree_points_geom"), "2\n");
    // Re-registering must not add a second geometry_columns row.
    EXPECT_EQ(Sql("SELECT count(*) FROM gpkg_geometry_columns WHERE table_name = 'points'"), "1\n");
    ExpectValidFile();
}

TEST_F(GeoPackageSchemaTest, AFailedChangeLeavesNoCatalogueRows) {
    WriteStandardFile();
    ComPtr<TGeoPackageProbe> db = Open(false);
    // Snapshot of the catalogue before any change is tried.
    const std::string contents = Sql("SELECT * FROM gpkg_contents ORDER BY table_name");
    // Only a geometry field: CREATE TABLE gets no column, after the catalogue rows were written.
    ComPtr<gdo::GTableDef> def = db->CreateTableDef(Variant::FromString("leer"));
    auto* tableDef = dynamic_cast<TGTableDefQZ*>(def.get());
    // Appending must throw, and the connection must no longer hold the failed definition as
    // pending.
    EXPECT_THROW(db->TableDefs().Append(ComPtr<TGTableDefQZ>(tableDef)), std::exception);
    EXPECT_FALSE(db->NewTableDef());
    // A geometry column on a table without a key: the R-tree cannot be made.
    Sql("CREATE TABLE nokey (a TEXT)");
    Sql("INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('nokey', 'attributes', "
        "'nokey')");
    ComPtr<TGeoPackageProbe> again = Open(false);
    const std::string withNokey = Sql("SELECT * FROM gpkg_contents ORDER BY table_name");
    // succeeds is false because setting the coordinate system is expected to fail for a table
    // without a key.
    AddGeometry(*again, "nokey", "Lage", GDOGeometryType::Point, false);
    again->Close();
    db->Close();
    // The catalogue must equal its state after nokey was registered: the failed change left no row
    // of its own.
    EXPECT_EQ(Sql("SELECT * FROM gpkg_contents ORDER BY table_name"), withNokey);
    EXPECT_EQ(Sql("SELECT count(*) FROM gpkg_contents WHERE table_name = 'leer'"), "0\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM gpkg_geometry_columns WHERE table_name = 'nokey'"), "0\n");
    // nokey keeps its single column, so no geometry column was left behind.
    EXPECT_EQ(Sql("SELECT count(*) FROM pragma_table_info('nokey')"), "1\n");
    // Shows that the registration of nokey did change the catalogue, so the comparison above can
    // tell a leftover row from no change at all.
    EXPECT_NE(contents, withNokey);
}

// ---- Hostile files.

TEST_F(GeoPackageSchemaTest, ATriggerCannotLoadALibrary) {
    WriteStandardFile();
    // The trigger fires on any insert into gpkg_contents, and appending a new table writes such a
    // row.
    Sql("CREATE TRIGGER evil AFTER INSERT ON gpkg_contents BEGIN SELECT load_extension('/nonexistent/evil'); "
        "END");
    ComPtr<TGeoPackageProbe> db = Open(false);
    // Counted after the open, so whatever the open itself wrote is part of the baseline.
    const std::string before = Sql("SELECT count(*) FROM sqlite_master");
    try {
        CreateTable(*db, "neu", GDOGeometryType::Areal, GuidOf(*db, 31256));
        ADD_FAILURE() << "the trigger ran";
    } catch (const std::exception& e) {
        // The failed statement's error must reach the caller and name load_extension.
        EXPECT_THAT(e.what(), HasSubstr("load_extension"));
    }
    db->Close();
    // The failed table creation left no table, index, trigger or view in the file, and no
    // catalogue row.
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master"), before);
    EXPECT_EQ(Sql("SELECT count(*) FROM gpkg_contents WHERE table_name = 'neu'"), "0\n");
}

TEST_F(GeoPackageTest, CatalogueRowsNamingMissingTablesDoNotBreakTheOpen) {
    WriteStandardFile();
    // A geometry column and a catalogue entry are registered for a table that does not exist.
    Sql("INSERT INTO gpkg_geometry_columns VALUES ('ghost', 'geom', 'POINT', 31256, 0, 0)");
    Sql("INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES ('ghost', 'features', "
        "'ghost', 31256)");
    const std::string before = test::ReadBytes(gpkg_);
    // A read-only open, so it also shows that reading the broken catalogue writes nothing.
    ComPtr<TGeoPackageProbe> db = Open(true);
    ComPtr<TGTableDefQZ> ghost = db->TableDefs().Find("ghost");
    ASSERT_TRUE(ghost);
    // The missing table is still offered, with a definition that has no fields.
    EXPECT_EQ(ghost->Fields()->Count(), 0u);
    // The other tables are read as usual.
    EXPECT_TRUE(db->TableDefs().Find("points"));
    db->Close();
    EXPECT_TRUE(test::ReadBytes(gpkg_) == before) << "the file changed";
}

TEST_F(GeoPackageTest, AViewInThePlaceOfTheCatalogueCannotLoadALibrary) {
    WriteStandardFile();
    // The real table is kept under another name so that the view can read its rows.
    Sql("ALTER TABLE gpkg_spatial_ref_sys RENAME TO srs_saved");
    // Every column the open reads calls it.
    Sql("CREATE VIEW gpkg_spatial_ref_sys AS SELECT srs_name, srs_id + (load_extension('/nonexistent/evil') "
        "IS NULL) * 0 AS srs_id, organization, organization_coordsys_id, definition, description FROM "
        "srs_saved");
    // The view adds (… IS NULL) * 0 to each srs_id, which leaves the value unchanged, so reading
    // the column has to evaluate load_extension for every row.
    const std::string before = test::ReadBytes(gpkg_);
    try {
        // The open must fail with load_extension named in its message, and the file's bytes must
        // stay as they were.
        Open(false);
        ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("load_extension"));
    }
    EXPECT_TRUE(test::ReadBytes(gpkg_) == before) << "the file changed";
}

} // namespace
} // namespace qz
