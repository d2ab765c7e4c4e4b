// The Access data server of the built library, created through a fresh registry as the host
// creates it, on the warehouse fixture: the open, the feature classes, the rows with their
// blobs as stored, changes with their log rows, a read-only open that leaves the file as it
// was, and hostile files and names that fail with a clear error and write nothing.
#include "host/access/AccessDataServer.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gdo/GTableDef.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "tests/e2e/support/AccessWarehouseTest.h"
#include "tests/e2e/support/HostProcess.h"
#include "tests/fixtures/access/AccessWarehouse.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/Hex.h"
#include "tests/support/SQLiteTestDb.h"
#include "tests/support/TempPattern.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qz::ole::Bstr;
using qz::ole::ComPtr;
using qz::ole::Variant;
using qz::test::Real;
using qz::test::RunHost;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Reads the whole file as raw bytes. The tests take such snapshots before and after an operation
// to show that the file was not written.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Converts any value to text with VariantChangeType, so IDs, names and types compare as strings. A
// value that cannot be converted shows as its variant type number in angle brackets, so the
// failure message still tells what came back.
std::string Text(const VARIANT& v) {
    Variant text;
    if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) return "<" + std::to_string(v.vt) + ">";
    return qz::ole::Utf8FromBstr(text.bstrVal);
}

// Gives the blob's bytes as a string, so they can be compared in hex with the blob the fixture
// stored.
std::string Bytes(const VARIANT& v) {
    std::string out;
    qz::ole::VariantToBytes(v, out);
    return out;
}

// Builds on the warehouse fixture, which supplies path_ for the warehouse file and folder_ for the
// folder it lies in.
class AccessE2ETest : public qz::test::AccessWarehouseTest {
protected:
    AccessE2ETest() : AccessWarehouseTest("qz_access_e2e_") {}

    // Creates the data server the way the host does: ProgID to CLSID, then CoCreateInstance in
    // process. Failures are recorded with EXPECT, and the returned pointer is then empty.
    ComPtr<qz::gdo::GDatabase> Create() {
        CLSID clsid{};
        EXPECT_EQ(qz::ole::ClsidFromProgId("QZGDO.Access", clsid), S_OK);
        ComPtr<qz::gdo::GDatabase> db;
        EXPECT_EQ(
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, qz::gdo::GDatabase::kIid, db.outVoid()),
            S_OK);
        return db;
    }
    // Only the name and the read-only flag are given. The other optional arguments are passed as
    // missing variants.
    HRESULT OpenDatabase(qz::gdo::GDatabase& db, const std::string& path, bool readOnly) {
        const Variant none = Variant::Missing();
        return db.raw_OpenDatabase(Bstr(path).get(), none, Variant::FromBool(readOnly), none, none);
    }
    ComPtr<qz::gdo::GRecordset> OpenRecordset(qz::gdo::GDatabase& db, const std::string& name, HRESULT& hr) {
        const Variant none = Variant::Missing();
        ComPtr<qz::gdo::GRecordset> rs;
        hr = db.raw_OpenRecordset(Bstr(name).get(), none, none, none, none, none, rs.out());
        return rs;
    }
    // Gives the description of the error info that the last failing call set, so assertions print
    // why a call failed. When there is none, it gives a marker instead.
    static std::string LastError() {
        qz::ole::ErrorText error;
        return qz::ole::TakeErrorText(error) ? error.description : std::string("<no error info>");
    }
    static ComPtr<qz::gdo::GField> Field(qz::gdo::GRecordset& rs, const char* name) {
        ComPtr<qz::gdo::GFields> fields;
        EXPECT_EQ(rs.get_GFields(fields.out()), S_OK);
        ComPtr<qz::gdo::GField> field;
        EXPECT_EQ(fields->get_Item(Variant::FromString(name), field.out()), S_OK) << name;
        return field;
    }
    static Variant Value(qz::gdo::GRecordset& rs, const char* name) {
        Variant v;
        EXPECT_EQ(Field(rs, name)->get_Value(&v), S_OK) << name;
        return v;
    }
    // Walks from the first row until the ID field's text matches, leaving the recordset on that
    // row. It fails the test on reaching the end. The ASSERT only leaves this helper, not the
    // calling test.
    static void Goto(qz::gdo::GRecordset& rs, int id) {
        ASSERT_EQ(rs.raw_MoveFirst(), S_OK);
        VARIANT_BOOL eof = VARIANT_FALSE;
        for (rs.get_EOF(&eof); !eof; rs.raw_MoveNext(), rs.get_EOF(&eof))
            if (Text(Value(rs, "ID")) == std::to_string(id)) return;
        FAIL() << "no row " << id;
    }
    // Opens the warehouse file directly with SQLite, outside the data server, so the checks see
    // what is actually stored.
    std::vector<std::string> Column(const char* sql) {
        qz::test::SQLite file(path_, false);
        return file.Column(sql);
    }
};

TEST_F(AccessE2ETest, OpensListsReadsAndLogsEveryChange) {
    ComPtr<qz::gdo::GDatabase> db = Create();
    ASSERT_EQ(OpenDatabase(*db, path_, false), S_OK) << LastError();
    ComPtr<qz::gdo::GTableDefs> defs;
    ASSERT_EQ(db->get_GTableDefs(defs.out()), S_OK);
    std::vector<std::string> names;
    LONG count = 0;
    defs->get_Count(&count);
    // Table defs are indexed from 0 to count-1. Each name BSTR is freed after it is converted.
    for (LONG i = 0; i < count; ++i) {
        ComPtr<qz::gdo::GTableDef> def;
        ASSERT_EQ(defs->get_Item(Variant::FromI4(i), def.out()), S_OK);
        BSTR name = nullptr;
        def->get_Name(&name);
        names.push_back(qz::ole::Utf8FromBstr(name));
        SysFreeString(name);
    }
    // A superset check, so tables beyond these three may exist without failing the test.
    EXPECT_THAT(names, ::testing::IsSupersetOf({std::string(qz::test::kPointTable),
                                                std::string(qz::test::kHostileTable),
                                                std::string(qz::test::kKeylessTable)}));

    // The metadata a client reads to find the feature classes, through GDO as well.
    HRESULT hr = S_OK;
    // GAliasTable is read as an ordinary recordset. Each row becomes "TableType=TableName", and
    // the row mapping INGRFeatures to GFeatures must be among them.
    ComPtr<qz::gdo::GRecordset> alias = OpenRecordset(*db, "GAliasTable", hr);
    ASSERT_EQ(hr, S_OK) << LastError();
    std::vector<std::string> aliases;
    VARIANT_BOOL eof = VARIANT_FALSE;
    for (alias->raw_MoveFirst(), alias->get_EOF(&eof); !eof; alias->raw_MoveNext(), alias->get_EOF(&eof))
        aliases.push_back(Text(Value(*alias, "TableType")) + "=" + Text(Value(*alias, "TableName")));
    EXPECT_THAT(aliases, ::testing::Contains("INGRFeatures=GFeatures"));
    ComPtr<qz::gdo::GTableDef> points;
    // Table defs can also be looked up by name. The point table must report the fixture's three
    // rows.
    ASSERT_EQ(defs->get_Item(Variant::FromString(qz::test::kPointTable), points.out()), S_OK);
    LONG records = 0;
    EXPECT_EQ(points->get_RecordCount(&records), S_OK);
    EXPECT_EQ(records, 3);

    ComPtr<qz::gdo::GRecordset> rs = OpenRecordset(*db, qz::test::kPointTable, hr);
    ASSERT_EQ(hr, S_OK) << LastError();
    // Every blob as the fixture stored it.
    for (const qz::test::WarehousePoint& p : qz::test::WarehousePoints()) {
        SCOPED_TRACE(p.Nummer);
        Goto(*rs, p.ID);
        const Variant blob = Value(*rs, "Geometry");
        if (p.Blob.empty())
            EXPECT_EQ(blob.vt, VT_NULL);
        else
            EXPECT_EQ(qz::test::Hex(Bytes(blob)), qz::test::Hex(p.Blob));
    }

    // Edit, insert, delete.
    Goto(*rs, 2);
    // Edit then Update changes row 2 in place. AddNew then Update inserts a new row, given the
    // third fixture point's blob.
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    ASSERT_EQ(Field(*rs, "Nummer")->put_Value(Variant::FromString("GP-2 neu")), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK) << LastError();
    ASSERT_EQ(rs->raw_AddNew(), S_OK) << LastError();
    ASSERT_EQ(Field(*rs, "Nummer")->put_Value(Variant::FromString("GP-4")), S_OK);
    const std::string blob = qz::test::WarehousePoints()[2].Blob;
    ASSERT_EQ(Field(*rs, "Geometry")->put_Value(Variant::FromBytes(blob.data(), blob.size())), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK) << LastError();
    // After Update the recordset shows the inserted row's ID, 4, after the fixture's three rows.
    EXPECT_EQ(Text(Value(*rs, "ID")), "4");
    Goto(*rs, 3);
    // Deleting row 3 leaves GP-1, "GP-2 neu" and GP-4, which are checked next straight from the
    // file.
    ASSERT_EQ(rs->raw_Delete(), S_OK) << LastError();

    EXPECT_THAT(Column("SELECT Nummer FROM Grenzpunkte ORDER BY ID"),
                ElementsAre("GP-1", "GP-2 neu", "GP-4"));
    qz::test::SQLite file(path_, false);
    // The inserted blob is stored byte for byte. Row 2 keeps the second fixture point's blob,
    // since only Nummer was edited.
    EXPECT_EQ(qz::test::Hex(file.Scalar("SELECT Geometry FROM Grenzpunkte WHERE ID = 4")),
              qz::test::Hex(blob));
    EXPECT_EQ(qz::test::Hex(file.Scalar("SELECT Geometry FROM Grenzpunkte WHERE ID = 2")),
              qz::test::Hex(qz::test::WarehousePoints()[1].Blob));
    // Each change wrote one log row, in the order made: the edit of row 2 with type 2, the insert
    // of row 4 with type 1, and the delete of row 3 with type 3. All share one session and are
    // tied to Grenzpunkte through ModifiedTables.
    EXPECT_THAT(
        Column("SELECT m.Type || '|' || m.KeyValue1 || '|' || m.SESSIONID || '|' || t.TableName "
               "FROM ModificationLog m JOIN ModifiedTables t ON t.ModifiedTableID = m.ModifiedTableID "
               "ORDER BY m.ModificationNumber"),
        ElementsAre("2|2|65|Grenzpunkte", "1|4|65|Grenzpunkte", "3|3|65|Grenzpunkte"));
    EXPECT_EQ(rs->raw_Close(), S_OK);
    EXPECT_EQ(db->raw_Close(), S_OK);
}

// The snapshot is taken before creating the server. It is compared only after the block ends and
// the database and recordset are released.
TEST_F(AccessE2ETest, ReadOnlyOpenWritesNothing) {
    const std::string before = FileBytes(path_);
    {
        ComPtr<qz::gdo::GDatabase> db = Create();
        ASSERT_EQ(OpenDatabase(*db, path_, true), S_OK) << LastError();
        HRESULT hr = S_OK;
        ComPtr<qz::gdo::GRecordset> rs = OpenRecordset(*db, qz::test::kPointTable, hr);
        ASSERT_EQ(hr, S_OK) << LastError();
        Goto(*rs, 2);
        // Each write attempt fails with E_UNEXPECTED and the read-only message. Update, with no
        // Edit or AddNew pending, must fail as well.
        EXPECT_EQ(rs->raw_Delete(), E_UNEXPECTED);
        EXPECT_EQ(LastError(), "Datenbank ist Read-Only geöffnet!");
        EXPECT_EQ(rs->raw_AddNew(), E_UNEXPECTED);
        EXPECT_EQ(LastError(), "Datenbank ist Read-Only geöffnet!");
        EXPECT_EQ(rs->raw_Update(), E_UNEXPECTED);
        EXPECT_EQ(db->raw_Close(), S_OK);
    }
    EXPECT_EQ(FileBytes(path_), before);
}

// With the host's own Access data server at hand, the coordinate systems are served from
// the temporary metadata database, filled from the warehouse's GCoordSystem rows.
TEST_F(AccessE2ETest, CoordinateSystemsComeThroughTheTemporaryMetadataDatabase) {
    // Registering the host's own Access data server is what makes GCoordSystem come from the
    // temporary metadata database.
    qz::host::RegisterAccessDataServer();
    const std::string before = FileBytes(path_);
    {
        ComPtr<qz::gdo::GDatabase> db = Create();
        ASSERT_EQ(OpenDatabase(*db, path_, false), S_OK) << LastError();
        HRESULT hr = S_OK;
        ComPtr<qz::gdo::GRecordset> rs = OpenRecordset(*db, "GCoordSystem", hr);
        ASSERT_EQ(hr, S_OK) << LastError();
        ASSERT_EQ(rs->raw_MoveFirst(), S_OK);
        // The first GCoordSystem row carries the warehouse's CSGUID and coordinate system name.
        EXPECT_EQ(Text(Value(*rs, "CSGUID")), qz::test::kWarehouseCSGUID);
        EXPECT_EQ(Text(Value(*rs, "Name")), "MGI / Austria GK East");
        // The temporary database is a file of its own in the temporary folder, not the warehouse.
        std::size_t files = 0;
        // While the database is open, the folder holds two regular files: the warehouse and the
        // temporary database.
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            files += entry.is_regular_file();
        EXPECT_EQ(files, 2u);
    }
    // Once the block has released the database, the warehouse is byte for byte unchanged and the
    // temporary file is gone, leaving one file.
    EXPECT_EQ(FileBytes(path_), before);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

// One case of an open that must fail: an optional file to create first, the name to open, and a
// text the error message must contain.
struct HostilePath {
    const char* name;
    std::string file;     // written into the folder first, unless empty
    std::string contents; // its bytes
    std::string open;     // the name handed over; {dir} is the folder
    const char* message;
};
void PrintTo(const HostilePath& c, std::ostream* os) {
    *os << c.name;
}

class AccessE2EHostileTest : public AccessE2ETest, public ::testing::WithParamInterface<HostilePath> {};

TEST_P(AccessE2EHostileTest, FailsWithAClearErrorAndWritesNothing) {
    const HostilePath& c = GetParam();
    // The file is written before the snapshots are taken, so it counts as part of the state that
    // must stay as it was.
    if (!c.file.empty()) std::ofstream(folder_ + "/" + c.file, std::ios::binary) << c.contents;
    std::string open = c.open;
    // Only the first "{dir}" in the name is replaced by the folder. Any later one stays as literal
    // text.
    if (const auto at = open.find("{dir}"); at != std::string::npos) open.replace(at, 5, folder_);
    const std::string before = FileBytes(path_);
    // The folder listing is sorted, since directory_iterator gives no fixed order. It is compared
    // after the failed open to show no file was added or removed.
    const std::vector<std::string> filesBefore = [&] {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }();
    ComPtr<qz::gdo::GDatabase> db = Create();
    // Every hostile name must fail the open with E_UNEXPECTED. db.Reset releases the server before
    // the checks, so anything written on release would be caught too.
    EXPECT_EQ(OpenDatabase(*db, open, false), E_UNEXPECTED);
    EXPECT_THAT(LastError(), HasSubstr(c.message));
    db.Reset();
    EXPECT_EQ(FileBytes(path_), before);
    std::vector<std::string> filesAfter;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) filesAfter.push_back(entry.path());
    std::sort(filesAfter.begin(), filesAfter.end());
    EXPECT_EQ(filesAfter, filesBefore);
    // A file written beforehand must keep its exact contents.
    if (!c.file.empty()) {
        EXPECT_EQ(FileBytes(folder_ + "/" + c.file), c.contents);
    }
}

// Cases: a missing file, a text file named .mdb, a name whose semicolon looks like an extra
// connection setting pointing at the warehouse, and a name with quotes and an equals sign.
INSTANTIATE_TEST_SUITE_P(
    Paths, AccessE2EHostileTest,
    ::testing::Values(HostilePath{"MissingFile", "", "", "{dir}/fehlt.mdb", "Cannot open the database"},
                      HostilePath{"TextFile", "notiz.mdb", std::string(700, 'n'), "{dir}/notiz.mdb",
                                  "notiz.mdb' is a text file, not an Access warehouse"},
                      HostilePath{"SemicolonAddsDataSource", "", "",
                                  "{dir}/x.mdb;Data Source={dir}/kataster.mdb", "Cannot open the database"},
                      HostilePath{"EqualsAndQuotes", "", "", "{dir}/a=\"b\" 'c'.mdb",
                                  "Cannot open the database"}),
    [](const ::testing::TestParamInfo<HostilePath>& p) { return std::string(p.param.name); });

// Names with quotes or a semicolon, and an unknown name, all fail as "no such table". The file is
// unchanged afterwards, so the DELETE inside the first name changed nothing.
TEST_F(AccessE2ETest, HostileRecordsetNamesFailAndWriteNothing) {
    ComPtr<qz::gdo::GDatabase> db = Create();
    ASSERT_EQ(OpenDatabase(*db, path_, false), S_OK) << LastError();
    const std::string before = FileBytes(path_);
    for (const char* name : {"Grenzpunkte\";DELETE", "Grenz\"punkte", "Fehlt"}) {
        SCOPED_TRACE(name);
        HRESULT hr = S_OK;
        ComPtr<qz::gdo::GRecordset> rs = OpenRecordset(*db, name, hr);
        EXPECT_EQ(hr, E_UNEXPECTED);
        EXPECT_THAT(LastError(), HasSubstr("no such table"));
    }
    EXPECT_EQ(FileBytes(path_), before);
    // The table whose name holds a quote, ";" and "=" is opened by that name.
    HRESULT hr = S_OK;
    // kHostileTable, whose name holds a quote, ";" and "=", opens by its exact name, and its first
    // row reads back.
    ComPtr<qz::gdo::GRecordset> rs = OpenRecordset(*db, qz::test::kHostileTable, hr);
    ASSERT_EQ(hr, S_OK) << LastError();
    ASSERT_EQ(rs->raw_MoveFirst(), S_OK);
    EXPECT_EQ(Text(Value(*rs, "Name")), "Hauptweg");
}

} // namespace
