// What edits through GeoPackage recordsets change beside their rows: the R-tree, the feature
// count and the catalogue's extent and last_change, in a series of inserts inside the
// client's transaction (whose insert triggers are suspended) and in single edits; checked
// against SQLite's rtreecheck, SpatiaLite's own extent functions, GDAL's reader and
// validator, and the file's triggers before and after. A second editor waits its turn.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "platform/dac/Query.h"
#include "platform/rtl/Exception.h"
#include "tests/backends/geopackage/GPRecordsetFixture.h"

#include <gmock/gmock.h>

#include <cstdio>

#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::HasSubstr;

// A square of side 8 at (X, Y), as a GeoMedia blob.
Variant Square(double X, double Y) {
    const BlobGeometry square{
        PolygonBody{{{X, Y, 0}, {X + 8, Y, 0}, {X + 8, Y + 8, 0}, {X, Y + 8, 0}, {X, Y, 0}}}};
    const std::string bytes = EncodeGeometryBlob(square);
    return Variant::FromBytes(bytes.data(), bytes.size());
}

class GPTransactionEditsTest : public test::GPRecordsetFixture {
protected:
    void SetUp() override {
        gpkg_ = folder_.Dir() + "edits.gpkg";
        folder_.AddLayer(gpkg_, "parcels",
                         "WKT,name\n\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",a\n"
                         "\"POLYGON((20 0,30 0,30 10,20 10,20 0))\",b\n",
                         "EPSG:31256", "-nlt POLYGON");
    }

    static TGFieldQZ& Field(TGRecordSetGP& rs, const std::string& name) {
        return *rs.Fields()->At(static_cast<std::size_t>(rs.Fields()->IndexOfName(name)));
    }
    static void Insert(TGRecordSetGP& rs, const std::string& name, double x, double y) {
        rs.AddNew();
        Field(rs, "name").SetValue(Variant::FromString(name));
        Field(rs, "geom").SetValue(Square(x, y));
        rs.Update();
    }
    // A statement through the sqlite3 shell with SpatiaLite: the file as another program sees it.
    std::string Sql(const std::string& statement) const {
        return test::RunCommand("sqlite3 -cmd '.load mod_spatialite' " + test::ShellQuote(gpkg_) + " " +
                                test::ShellQuote(statement))
            .output;
    }
    // Every trigger of the file with its statement, in the file's order.
    std::string Triggers() const {
        return Sql("SELECT name || ': ' || sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
    }
    // Whether the same statement holds on the open connection, inside its transaction.
    static int64_t Count(TGeoPackage& db, const std::string& sql) {
        dac::Query q(db.Connection());
        q.SQL().SetText(sql);
        q.Open();
        return q.Fields(0).AsLargeInt();
    }

    // The file is whole: SQLite's checks, every row in the R-tree with the box SpatiaLite
    // computes (rounded outwards to floats) and none else, the count GDAL keeps equal to the
    // rows, the catalogue's extent that of the rows, last_change in the standard's form, and
    // GDAL's validator content.
    void ExpectWhole(const std::string& triggersBefore) const {
        EXPECT_EQ(test::SQLiteChecks(gpkg_), "ok\nok\n");
        EXPECT_EQ(Triggers(), triggersBefore);
        EXPECT_EQ(Sql("SELECT count(*) FROM parcels WHERE geom IS NOT NULL"),
                  Sql("SELECT count(*) FROM rtree_parcels_geom"));
        EXPECT_EQ(
            Sql("SELECT count(*) FROM parcels p JOIN rtree_parcels_geom r ON r.id = p.fid WHERE "
                "r.minx <= ST_MinX(GeomFromGPB(p.geom)) AND r.minx > ST_MinX(GeomFromGPB(p.geom)) - 1e-3 "
                "AND r.maxx >= ST_MaxX(GeomFromGPB(p.geom)) AND r.maxx < ST_MaxX(GeomFromGPB(p.geom)) + 1e-3 "
                "AND r.miny <= ST_MinY(GeomFromGPB(p.geom)) AND r.miny > ST_MinY(GeomFromGPB(p.geom)) - 1e-3 "
                "AND r.maxy >= ST_MaxY(GeomFromGPB(p.geom)) AND r.maxy < ST_MaxY(GeomFromGPB(p.geom)) + "
                "1e-3"),
            Sql("SELECT count(*) FROM parcels WHERE geom IS NOT NULL"));
        EXPECT_EQ(Sql("SELECT feature_count FROM gpkg_ogr_contents WHERE table_name = 'parcels'"),
                  Sql("SELECT count(*) FROM parcels"));
        EXPECT_EQ(Sql("SELECT min_x || ' ' || min_y || ' ' || max_x || ' ' || max_y FROM gpkg_contents WHERE "
                      "table_name = 'parcels'"),
                  Sql("SELECT min(ST_MinX(g)) || ' ' || min(ST_MinY(g)) || ' ' || max(ST_MaxX(g)) || ' ' || "
                      "max(ST_MaxY(g)) FROM (SELECT GeomFromGPB(geom) AS g FROM parcels)"));
        const std::string lastChange =
            Sql("SELECT last_change FROM gpkg_contents WHERE table_name = 'parcels'");
        EXPECT_TRUE(std::regex_match(lastChange, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\n)")))
            << lastChange;
        const test::CommandResult validated = test::ValidateGpkg(gpkg_);
        EXPECT_EQ(validated.status, 0) << validated.output;
    }
};

TEST_F(GPTransactionEditsTest, ASeriesOfInsertsSuspendsTheInsertTriggersUntilTheCommit) {
    const std::string triggers = Triggers();
    const std::string before = Sql("SELECT last_change FROM gpkg_contents");
    ComPtr<TGeoPackage> db = Open();
    db->BeginTrans();
    ComPtr<TGRecordSetGP> rs = OpenRs(*db, "parcels");
    for (int k = 0; k < 300; ++k)
        Insert(*rs, "n" + std::to_string(k), 100.0 + (k % 17) * 10, -50.0 + (k / 17) * 10);
    // Inside the transaction the two insert triggers are gone and the count waits.
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM sqlite_master WHERE name IN ('rtree_parcels_geom_insert', "
                         "'trigger_insert_feature_count_parcels')"),
              0);
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM sqlite_master WHERE name = 'rtree_parcels_geom_update1'"), 1);
    EXPECT_EQ(db->GetTableRecordCount("parcels"), 302);
    db->CommitTrans();
    ExpectWhole(triggers);
    EXPECT_EQ(Sql("SELECT count(*) FROM GM_MODIFICATIONLOG WHERE Type = 1"), "300\n");
    EXPECT_NE(Sql("SELECT last_change FROM gpkg_contents"), before);
    // GDAL reads what was written.
    const test::CommandResult info =
        test::RunCommand("ogrinfo -ro -so " + test::ShellQuote(gpkg_) + " parcels");
    EXPECT_THAT(info.output, HasSubstr("Feature Count: 302"));
    EXPECT_THAT(info.output, HasSubstr("Extent: (0.000000, -50.000000) - (268.000000, 128.000000)"));
}

TEST_F(GPTransactionEditsTest, ARollbackTakesTheInsertsAndKeepsTheTriggers) {
    const std::string triggers = Triggers();
    const std::string contents = Sql("SELECT * FROM gpkg_contents");
    ComPtr<TGeoPackage> db = Open();
    db->BeginTrans();
    ComPtr<TGRecordSetGP> rs = OpenRs(*db, "parcels");
    for (int k = 0; k < 40; ++k) Insert(*rs, "gone", 500.0 + k, 500.0);
    db->Rollback();
    // The connection serves on, its triggers in place: a single insert afterwards.
    Insert(*rs, "kept", 40, 40);
    rs.Reset();
    db->Close();
    EXPECT_EQ(Sql("SELECT group_concat(name) FROM parcels"), "a,b,kept\n");
    // The log rows the inserts kept went with them: the one left is numbered first.
    EXPECT_EQ(Sql("SELECT group_concat(ModificationNumber || ':' || KeyValue1) FROM GM_MODIFICATIONLOG"),
              "1:3\n");
    ExpectWhole(triggers);
    EXPECT_NE(Sql("SELECT * FROM gpkg_contents"), contents);
}

// Updates, deletes, reads, statements of the client and inserts into the same table in one
// transaction: each sees the index and the count as the rows stand.
TEST_F(GPTransactionEditsTest, EditsOfEveryKindInOneTransactionKeepTheFileWhole) {
    const std::string triggers = Triggers();
    ComPtr<TGeoPackage> db = Open();
    db->BeginTrans();
    {
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, "parcels");
        for (int k = 0; k < 30; ++k) Insert(*rs, "i" + std::to_string(k), 100.0 + 10 * k, 100);
        // A bbox request sees the rows inserted so far.
        const Variant window = Square(150, 95);
        ComPtr<TGRecordSetGP> found =
            OpenRs(*db, "SELECT * FROM parcels ORDER BY fid", Variant::FromI4(3), window);
        std::string names;
        for (; !found->Get_EOF(); found->MoveNext())
            names += ole::Utf8FromBstr(Field(*found, "name").GetValue().bstrVal) + ",";
        EXPECT_EQ(names, "i5,");
        // An inserted row moved far out and another one deleted; neither was at the edge of
        // the extent, which grows and never shrinks.
        rs->MoveFirst();
        rs->MoveNext();
        rs->MoveNext();
        ASSERT_EQ(ole::Utf8FromBstr(Field(*rs, "name").GetValue().bstrVal), "i0");
        rs->Edit();
        Field(*rs, "geom").SetValue(Square(-900, -900));
        rs->Update();
        rs->MoveNext();
        ASSERT_EQ(ole::Utf8FromBstr(Field(*rs, "name").GetValue().bstrVal), "i1");
        rs->Delete();
        // The client's own statement sees the triggers in place.
        db->ExecSQL("INSERT INTO parcels (name) VALUES ('by SQL')");
        for (int k = 0; k < 10; ++k) Insert(*rs, "j" + std::to_string(k), 100.0 + 10 * k, 300);
    }
    db->CommitTrans();
    ExpectWhole(triggers);
    EXPECT_EQ(Sql("SELECT count(*) FROM parcels"), "42\n");
}

// The log a series of inserts in the client's transaction writes (its rows wait and go in
// together) is the log the same edits write one by one: the same numbers, kinds, tables and
// keys in the same order, the same AUTOINCREMENT state; and whoever reads the log inside the
// transaction finds every row logged so far.
TEST_F(GPTransactionEditsTest, TheLogOfASeriesOfInsertsIsTheLogOfSingleEdits) {
    const std::string single = folder_.Dir() + "single.gpkg";
    std::filesystem::copy_file(gpkg_, single);
    const auto edit = [&](const std::string& file, bool inTransaction) {
        gpkg_ = file;
        ComPtr<TGeoPackage> db = Open();
        if (inTransaction) db->BeginTrans();
        std::vector<int64_t> seen; // log rows a reader finds between the edits
        const auto readLog = [&] {
            ComPtr<TGRecordSetGP> log = OpenRs(*db, "SELECT * FROM GM_MODIFICATIONLOG");
            int64_t n = 0;
            for (; !log->Get_EOF(); log->MoveNext()) ++n;
            seen.push_back(n);
            seen.push_back(Count(*db, "SELECT count(*) FROM GM_MODIFICATIONLOG"));
        };
        {
            ComPtr<TGRecordSetGP> rs = OpenRs(*db, "parcels");
            // More than one statement's worth of rows, then a tail that waits.
            for (int k = 0; k < 70; ++k) Insert(*rs, "i" + std::to_string(k), 100.0 + k, 100);
            readLog();
            for (int k = 0; k < 5; ++k) Insert(*rs, "j" + std::to_string(k), 100.0 + k, 200);
            rs->MoveFirst();
            rs->Edit();
            Field(*rs, "name").SetValue(Variant::FromString("edited"));
            rs->Update();
            for (int k = 0; k < 3; ++k) Insert(*rs, "k" + std::to_string(k), 100.0 + k, 300);
            rs->MoveFirst();
            rs->MoveNext();
            rs->Delete();
            Insert(*rs, "last", 0, 400);
            db->ExecSQL("UPDATE parcels SET name = 'by SQL' WHERE name = 'last'");
            readLog();
            Insert(*rs, "after SQL", 0, 500);
        }
        if (inTransaction) db->CommitTrans();
        db->Close();
        return seen;
    };
    const std::vector<int64_t> seenSingle = edit(single, false);
    const std::vector<int64_t> seenSeries = edit(folder_.Dir() + "edits.gpkg", true);
    EXPECT_EQ(seenSeries, seenSingle);
    EXPECT_EQ(seenSingle, (std::vector<int64_t>{70, 70, 81, 81}));
    const auto log = [&](const std::string& file) {
        gpkg_ = file;
        return Sql("SELECT ModificationNumber || '|' || Type || '|' || ModifiedTableId || '|' || KeyValue1 "
                   "FROM "
                   "GM_MODIFICATIONLOG ORDER BY rowid") +
               Sql("SELECT name || '|' || seq FROM sqlite_sequence ORDER BY name") +
               Sql("SELECT count(DISTINCT SESSIONID) || '|' || min(ModifiedDate GLOB "
                   "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9]["
                   "0-9]') "
                   "|| '|' || (SELECT count(*) FROM GM_MODIFICATIONLOG a JOIN GM_MODIFICATIONLOG b ON "
                   "b.ModificationNumber = a.ModificationNumber + 1 WHERE b.ModifiedDate < a.ModifiedDate) "
                   "FROM GM_MODIFICATIONLOG");
    };
    const std::string series = log(folder_.Dir() + "edits.gpkg");
    EXPECT_EQ(series, log(single));
    // One session, every date in the log's form and none before the one logged ahead of it.
    EXPECT_THAT(series, ::testing::EndsWith("\n1|1|0\n"));
    gpkg_ = folder_.Dir() + "edits.gpkg";
}

struct FileCase {
    const char* name;
    const char* prepare; // run on the file before the edits
    bool rtreeSuspended;
    bool countSuspended;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

const FileCase kFiles[] = {
    {"as_gdal_writes_it", "", true, true},
    {"an_insert_trigger_of_the_table_keeps_them_all",
     "CREATE TABLE audit (n); CREATE TRIGGER audit_insert AFTER INSERT ON parcels BEGIN INSERT INTO audit "
     "VALUES (NEW.fid); END;",
     false, false},
    {"a_trigger_watching_the_count_keeps_the_count_trigger",
     "CREATE TRIGGER watch BEFORE UPDATE OF feature_count ON gpkg_ogr_contents WHEN NEW.feature_count > "
     "1000000 "
     "BEGIN SELECT RAISE(ABORT, 'too many'); END;",
     true, false},
    {"an_index_trigger_of_another_text_stays",
     "DROP TRIGGER rtree_parcels_geom_insert; CREATE TRIGGER rtree_parcels_geom_insert AFTER INSERT ON "
     "parcels "
     "WHEN (new.geom NOT NULL AND NOT ST_IsEmpty(NEW.geom) AND NEW.name <> 'x') BEGIN INSERT OR REPLACE INTO "
     "rtree_parcels_geom VALUES (NEW.fid, ST_MinX(NEW.geom), ST_MaxX(NEW.geom), ST_MinY(NEW.geom), "
     "ST_MaxY(NEW.geom)); END;",
     false, false},
    {"the_count_trigger_in_our_own_words",
     "DROP TRIGGER trigger_insert_feature_count_parcels; CREATE TRIGGER "
     "\"trigger_insert_feature_count_parcels\" "
     "AFTER INSERT ON \"parcels\" BEGIN UPDATE gpkg_ogr_contents SET feature_count = feature_count + 1 WHERE "
     "table_name = 'parcels'; END;",
     true, true},
};

class GPSuspendedTriggersTest : public GPTransactionEditsTest,
                                public ::testing::WithParamInterface<FileCase> {};

// Only the triggers that say what the standard's say, and only where nothing else watches
// the inserts, are suspended; in every case the file comes out whole.
TEST_P(GPSuspendedTriggersTest, SuspendsOnlyWhatNothingElseSees) {
    const FileCase& c = GetParam();
    {
        // The log tables are there before the triggers that name them.
        ComPtr<TGeoPackage> db = Open();
    }
    if (*c.prepare) {
        const test::CommandResult r =
            test::RunCommand("sqlite3 -cmd '.load mod_spatialite' " + test::ShellQuote(gpkg_) + " " +
                             test::ShellQuote(c.prepare));
        ASSERT_EQ(r.status, 0) << r.output;
    }
    const std::string triggers = Triggers();
    ComPtr<TGeoPackage> db = Open();
    db->BeginTrans();
    ComPtr<TGRecordSetGP> rs = OpenRs(*db, "parcels");
    for (int k = 0; k < 25; ++k) Insert(*rs, "n" + std::to_string(k), 40.0 + 10 * k, 0);
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM sqlite_master WHERE name = 'rtree_parcels_geom_insert'"),
              c.rtreeSuspended ? 0 : 1);
    EXPECT_EQ(
        Count(*db, "SELECT count(*) FROM sqlite_master WHERE name = 'trigger_insert_feature_count_parcels'"),
        c.countSuspended ? 0 : 1);
    db->CommitTrans();
    rs.Reset();
    db->Close();
    ExpectWhole(triggers);
}

INSTANTIATE_TEST_SUITE_P(Files, GPSuspendedTriggersTest, ::testing::ValuesIn(kFiles),
                         [](const auto& p) { return std::string(p.param.name); });

// An empty table's index is packed whole; one that holds rows takes each entry through SQLite.
// Either way SQLite finds every row by its box as a search of all rows does.
TEST_F(GPTransactionEditsTest, TheIndexAnswersBoxSearchesLikeAScanWhetherPackedOrFilled) {
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "packed" : "filled");
        if (empty) Sql("DELETE FROM parcels");
        ComPtr<TGeoPackage> db = Open();
        db->BeginTrans();
        {
            ComPtr<TGRecordSetGP> rs = OpenRs(*db, "parcels");
            for (int k = 0; k < 2500; ++k)
                Insert(*rs, "n", 1000.0 + (k * 37 % 101) * 10.5, 2000.0 + (k * 53 % 97) * 9.25);
        }
        db->CommitTrans();
        db->Close();
        EXPECT_EQ(test::SQLiteChecks(gpkg_), "ok\nok\n");
        for (const char* box : {"1100 1400 2100 2300", "0 5000 0 5000", "1500.5 1500.6 2500 2500.1"}) {
            double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
            std::sscanf(box, "%lf %lf %lf %lf", &x0, &x1, &y0, &y1);
            const std::string window = std::to_string(x0) + ", " + std::to_string(x1) + ", " +
                                       std::to_string(y0) + ", " + std::to_string(y1);
            EXPECT_EQ(Sql("SELECT group_concat(id) FROM (SELECT id FROM rtree_parcels_geom WHERE maxx >= " +
                          std::to_string(x0) + " AND minx <= " + std::to_string(x1) + " AND maxy >= " +
                          std::to_string(y0) + " AND miny <= " + std::to_string(y1) + " ORDER BY id)"),
                      Sql("SELECT group_concat(fid) FROM (SELECT fid FROM parcels WHERE MbrIntersects("
                          "GeomFromGPB(geom), BuildMbr(" +
                          std::to_string(x0) + ", " + std::to_string(y0) + ", " + std::to_string(x1) + ", " +
                          std::to_string(y1) + ")) ORDER BY fid)"))
                << window;
        }
    }
}

// Single edits in the data server's own transaction keep the catalogue too: the extent grows
// to a geometry moved or added outside it.
TEST_F(GPTransactionEditsTest, SingleEditsWidenTheExtentAndStampTheChange) {
    const std::string triggers = Triggers();
    ComPtr<TGeoPackage> db = Open();
    {
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, "parcels");
        Insert(*rs, "east", 900, 5);
        rs->MoveFirst();
        rs->Edit();
        Field(*rs, "geom").SetValue(Square(-70, -30));
        rs->Update();
        rs->MoveFirst();
        rs->Edit();
        Field(*rs, "name").SetValue(Variant::FromString("renamed"));
        rs->Update();
    }
    db->Close();
    ExpectWhole(triggers);
    EXPECT_EQ(Sql("SELECT min_x || ' ' || min_y || ' ' || max_x || ' ' || max_y FROM gpkg_contents"),
              "-70.0 -30.0 908.0 13.0\n");
}

// A second editor of the file waits for the first; when the first holds the file longer than
// the second waits, the second says so in words, and it can edit once the first is done.
TEST_F(GPTransactionEditsTest, ASecondEditorWaitsItsTurnAndSaysWhenItWaitedInVain) {
    ComPtr<TGeoPackage> first = Open();
    first->BeginTrans();
    ComPtr<TGRecordSetGP> mine = OpenRs(*first, "parcels");
    Insert(*mine, "first", 50, 50);
    // Opening reads only: no wait.
    ComPtr<TGeoPackage> second = Open();
    second->Connection().SetBusyTimeout(150);
    ComPtr<TGRecordSetGP> theirs = OpenRs(*second, "parcels");
    theirs->MoveFirst();
    theirs->Edit();
    Field(*theirs, "name").SetValue(Variant::FromString("second"));
    try {
        theirs->Update();
        ADD_FAILURE() << "the second editor wrote beside the first";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr(cGPDateiGesperrt));
        EXPECT_THAT(e.what(), ::testing::Not(HasSubstr("is not opened as a GeoPackage")));
    }
    theirs->CancelUpdate();
    first->CommitTrans();
    theirs->MoveFirst();
    theirs->Edit();
    Field(*theirs, "name").SetValue(Variant::FromString("second"));
    EXPECT_NO_THROW(theirs->Update());
    EXPECT_EQ(Sql("SELECT group_concat(name) FROM parcels"), "second,b,first\n");
}

// A catalogue without an extent (NULL, which the standard allows) gets the whole layer's
// after an edit, as GDAL's own edits write it: never the box of the rows edited alone. The
// layer's six squares lie around the edited rows; the tree the extent is taken from is the
// standard's, or none, or one that misses rows (then every value is read).
struct NullExtentCase {
    const char* name;
    const char* layerOptions; // of ogr2ogr
    const char* spoil;        // run on the file before the edit
    const char* edit;         // insert, update, delete
};

std::ostream& operator<<(std::ostream& out, const NullExtentCase& c) {
    return out << c.name;
}

class GPNullExtentTest : public GPTransactionEditsTest,
                         public ::testing::WithParamInterface<NullExtentCase> {};

TEST_P(GPNullExtentTest, AnEditWritesTheWholeLayersExtent) {
    const NullExtentCase& c = GetParam();
    gpkg_ = folder_.Dir() + "nullextent.gpkg";
    folder_.AddLayer(
        gpkg_, "six",
        "WKT,name\n\"POLYGON((0 0,8 0,8 8,0 8,0 0))\",a\n\"POLYGON((100 0,108 0,108 8,100 8,100 0))\",b\n"
        "\"POLYGON((0 50,8 50,8 58,0 58,0 50))\",c\n\"POLYGON((100 50,108 50,108 58,100 58,100 50))\",d\n"
        "\"POLYGON((40 20,48 20,48 28,40 28,40 20))\",e\n\"POLYGON((60 30,68 30,68 38,60 38,60 30))\",f\n",
        "EPSG:31256", std::string("-nlt POLYGON ") + c.layerOptions);
    Sql(std::string("UPDATE gpkg_contents SET min_x = NULL, min_y = NULL, max_x = NULL, max_y = NULL; ") +
        c.spoil);
    ComPtr<TGeoPackage> db = Open();
    {
        const std::string edit = c.edit;
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, edit == "insert" ? "six" : "SELECT * FROM six WHERE fid = 5");
        if (edit == "insert") {
            Insert(*rs, "g", 50, 25);
        } else if (edit == "update") {
            rs->Edit();
            Field(*rs, "geom").SetValue(Square(45, 22));
            rs->Update();
        } else {
            rs->Delete();
        }
    }
    db->Close();
    const std::string whole =
        Sql("SELECT min(ST_MinX(g)) || ' ' || min(ST_MinY(g)) || ' ' || max(ST_MaxX(g)) || ' ' || "
            "max(ST_MaxY(g)) FROM (SELECT GeomFromGPB(geom) AS g FROM six)");
    EXPECT_EQ(whole, "0.0 0.0 108.0 58.0\n");
    EXPECT_EQ(Sql("SELECT min_x || ' ' || min_y || ' ' || max_x || ' ' || max_y FROM gpkg_contents WHERE "
                  "table_name = 'six'"),
              whole);
    const test::CommandResult info = test::RunCommand("ogrinfo -ro -so " + test::ShellQuote(gpkg_) + " six");
    EXPECT_THAT(info.output, HasSubstr("Extent: (0.000000, 0.000000) - (108.000000, 58.000000)"));
}

const NullExtentCase kNullExtentCases[] = {
    {"InsertWithTree", "", "", "insert"},
    {"UpdateWithTree", "", "", "update"},
    {"DeleteWithTree", "", "", "delete"},
    {"InsertWithoutTree", "-lco SPATIAL_INDEX=NO", "", "insert"},
    {"UpdateWithoutTree", "-lco SPATIAL_INDEX=NO", "", "update"},
    {"DeleteWithoutTree", "-lco SPATIAL_INDEX=NO", "", "delete"},
    {"InsertWithATreeMissingRows", "", "DELETE FROM rtree_six_geom WHERE id IN (1, 2);", "insert"},
    {"UpdateWithATreeMissingRows", "", "DELETE FROM rtree_six_geom WHERE id IN (1, 2);", "update"},
};
INSTANTIATE_TEST_SUITE_P(Edits, GPNullExtentTest, ::testing::ValuesIn(kNullExtentCases),
                         [](const ::testing::TestParamInfo<NullExtentCase>& p) { return p.param.name; });

// The count GDAL keeps stays the table's after inserts and deletes, whether the file's own
// triggers keep it (counted once), none does (files of older GDAL and other writers: the edits
// count their rows into it), or only the insert trigger is there; in single edits and in one
// transaction. GDAL reads the same count.
struct FeatureCountCase {
    const char* name;
    const char* spoil;   // run on the file first
    bool oneTransaction; // the edits in the client's transaction
};

std::ostream& operator<<(std::ostream& out, const FeatureCountCase& c) {
    return out << c.name;
}

class GPFeatureCountTest : public GPTransactionEditsTest,
                           public ::testing::WithParamInterface<FeatureCountCase> {};

TEST_P(GPFeatureCountTest, EditsKeepTheCountTrue) {
    const FeatureCountCase& c = GetParam();
    if (*c.spoil) Sql(c.spoil);
    ComPtr<TGeoPackage> db = Open();
    if (c.oneTransaction) db->BeginTrans();
    {
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, "parcels");
        for (int k = 0; k < 3; ++k) Insert(*rs, "n" + std::to_string(k), 40.0 + 10 * k, 0);
        EXPECT_EQ(db->GetTableRecordCount("parcels"), 5);
    }
    for (const char* name : {"a", "n1"}) {
        ComPtr<TGRecordSetGP> rs =
            OpenRs(*db, std::string("SELECT * FROM parcels WHERE name = '") + name + "'");
        rs->Delete();
    }
    if (c.oneTransaction) db->CommitTrans();
    EXPECT_EQ(db->GetTableRecordCount("parcels"), 3);
    db->Close();
    EXPECT_EQ(Sql("SELECT count(*) FROM parcels"), "3\n");
    EXPECT_EQ(Sql("SELECT feature_count FROM gpkg_ogr_contents WHERE table_name = 'parcels'"), "3\n");
    const test::CommandResult info =
        test::RunCommand("ogrinfo -ro -so " + test::ShellQuote(gpkg_) + " parcels");
    EXPECT_THAT(info.output, HasSubstr("Feature Count: 3\n"));
}

const FeatureCountCase kFeatureCountCases[] = {
    {"TriggersSingleEdits", "", false},
    {"TriggersOneTransaction", "", true},
    {"NoTriggersSingleEdits",
     "DROP TRIGGER trigger_insert_feature_count_parcels; DROP TRIGGER trigger_delete_feature_count_parcels",
     false},
    {"NoTriggersOneTransaction",
     "DROP TRIGGER trigger_insert_feature_count_parcels; DROP TRIGGER trigger_delete_feature_count_parcels",
     true},
    {"InsertTriggerOnly", "DROP TRIGGER trigger_delete_feature_count_parcels", true},
};
INSTANTIATE_TEST_SUITE_P(Counts, GPFeatureCountTest, ::testing::ValuesIn(kFeatureCountCases),
                         [](const ::testing::TestParamInfo<FeatureCountCase>& p) { return p.param.name; });

// A layer without a single geometry keeps its unknown extent.
TEST_F(GPTransactionEditsTest, ALayerWithoutGeometriesKeepsItsExtentUnknown) {
    Sql("UPDATE parcels SET geom = NULL; UPDATE gpkg_contents SET min_x = NULL, min_y = NULL, max_x = NULL, "
        "max_y = NULL");
    ComPtr<TGeoPackage> db = Open();
    {
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, "parcels");
        rs->MoveFirst();
        rs->Edit();
        Field(*rs, "name").SetValue(Variant::FromString("renamed"));
        rs->Update();
    }
    db->Close();
    EXPECT_EQ(Sql("SELECT quote(min_x) || quote(max_y) FROM gpkg_contents WHERE table_name = 'parcels'"),
              "NULLNULL\n");
}

} // namespace
} // namespace qz
