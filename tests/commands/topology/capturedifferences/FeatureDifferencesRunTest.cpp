// The difference engine over two GeoPackages written by ogr2ogr: drawn cases of sources and
// targets, each run read back through ogr2ogr; a failure halfway rolls everything back.
#include "commands/topology/capturedifferences/GMFeatureDifferences.h"
#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gdo/GDatabase.h"
#include "tests/commands/topology/capturedifferences/DifferencesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace qz {
namespace {

enum class Art { Punkt, Linie, Flaeche };

struct RunCase {
    const char* name;
    Art art;
    std::string quelle; // CSV rows after "WKT,NR,NAME"
    std::string ziel;
    bool doInsert = false;
    bool doDelete = false;
    std::string expected{}; // the target afterwards, rows in key order; empty: unchanged
    std::string error{};    // part of the message of a run that ends
    double toleranz = 0.01;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

std::unique_ptr<TGMFeatureDifferences> Engine(Art art) {
    switch (art) {
    case Art::Punkt: return std::make_unique<TGMPointDifferences>();
    case Art::Linie: return std::make_unique<TGMLineDifferences>();
    case Art::Flaeche: break;
    }
    return std::make_unique<TGMAreaDifferences>();
}

class FeatureDifferencesRun : public test::DifferencesFixture {
protected:
    // Runs the engine Q.quelle -> Z.ziel with key NR and the pair NAME/NAME; the message of a
    // failure, empty on success.
    std::string Run(Art art, bool doInsert, bool doDelete, double toleranz = 0.01,
                    const std::function<void(TGMFeatureDifferences&)>& more = {}) {
        auto engine = Engine(art);
        engine->GeoMedia = ole::ComPtr<gmapi::DGMApplication>(app.get());
        engine->ConnectionQ = "Q";
        engine->FeatureClassQ = "quelle";
        engine->KeyQ = "NR";
        engine->ConnectionZ = "Z";
        engine->FeatureClassZ = "ziel";
        engine->KeyZ = "NR";
        engine->AttQ() = {"NAME"};
        engine->AttZ() = {"NAME"};
        engine->Toleranz = toleranz;
        engine->DoInsert = doInsert;
        engine->DoDelete = doDelete;
        if (more) more(*engine);
        try {
            engine->Execute();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
};

class DrawnCases : public FeatureDifferencesRun, public ::testing::WithParamInterface<RunCase> {};

const std::string kHeader = "WKT,NR,NAME\n";

TEST_P(DrawnCases, TargetAfterTheRun) {
    const RunCase& c = GetParam();
    Layers(kHeader + c.quelle, kHeader + c.ziel);
    const std::string vorher = Dump(Ziel(), "ziel");
    Open();
    const std::string error = Run(c.art, c.doInsert, c.doDelete, c.toleranz);
    Close();
    if (!c.error.empty()) {
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else {
        EXPECT_EQ(error, "");
    }
    EXPECT_EQ(Dump(Ziel(), "ziel"), c.expected.empty() ? vorher : kHeader + c.expected);
}

const char* kA1 = "\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\"";
// The same area with one vertex moved by 1 m.
const char* kA1Moved = "\"POLYGON ((0 0,11 0,10 10,0 10,0 0))\"";
// Every vertex within 1 mm of kA1's.
const char* kA1Near = "\"POLYGON ((0.0005 0,10 0,10 10,0 10,0.0005 0))\"";
const char* kA2 = "\"POLYGON ((20 0,30 0,30 10,20 10,20 0))\"";
const char* kA3 = "\"POLYGON ((40 0,50 0,50 10,40 10,40 0))\"";
const char* kA4 = "\"POLYGON ((60 0,70 0,70 10,60 10,60 0))\"";

std::string Row(const char* wkt, const char* nr, const char* name) {
    return std::string(wkt) + "," + nr + "," + name + "\n";
}
// Rows as the dump writes them (keys quoted).
std::string Out(const char* wkt, const char* nr, const char* name) {
    return std::string(wkt) + ",\"" + nr + "\"," + name + "\n";
}

const std::string kQ123 = Row(kA1Moved, "1", "neu1") + Row(kA2, "2", "neu2") + Row(kA3, "3", "neu3");
const std::string kZ134 = Row(kA1, "1", "alt1") + Row(kA3, "3", "alt3") + Row(kA4, "4", "alt4");

const std::string kAll = Out(kA1Moved, "1", "neu1") + Out(kA2, "2", "neu2") + Out(kA3, "3", "neu3");
const std::string kMatchesOnly = Out(kA1Moved, "1", "neu1") + Out(kA3, "3", "neu3") + Out(kA4, "4", "alt4");
const std::string kInsertOnly = kAll + Out(kA4, "4", "alt4");
const std::string kDeleteOnly = Out(kA1Moved, "1", "neu1") + Out(kA3, "3", "neu3");
const std::string kNear = Out(kA1, "1", "x");
const std::string kNullName = Out(kA1, "1", "");
const std::string kRevertOrder = Out(kA2, "1", "b") + Out(kA1, "2", "a");

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawnCases,
    ::testing::Values(RunCase{"InsertAndDelete", Art::Flaeche, kQ123, kZ134, true, true, kAll},
                      RunCase{"MatchesOnly", Art::Flaeche, kQ123, kZ134, false, false, kMatchesOnly},
                      RunCase{"InsertOnly", Art::Flaeche, kQ123, kZ134, true, false, kInsertOnly},
                      RunCase{"DeleteOnly", Art::Flaeche, kQ123, kZ134, false, true, kDeleteOnly},
                      // The target keeps its own vertices when the source's lie within the tolerance.
                      RunCase{"GeometryWithinToleranceLeftAlone", Art::Flaeche, Row(kA1Near, "1", "x"),
                              Row(kA1, "1", "x"), false, false, kNear},
                      RunCase{"NullOverwritesAValue", Art::Flaeche, Row(kA1, "1", ""), Row(kA1, "1", "a"),
                              false, false, kNullName},
                      // Keys 1 and 2 swapped between the records: the walk pairs by key, not by position.
                      RunCase{"PairsByKey", Art::Flaeche, (Row(kA1, "2", "a") + Row(kA2, "1", "b")),
                              (Row(kA1, "1", "x") + Row(kA2, "2", "y")), false, false, kRevertOrder},
                      RunCase{"DuplicateSourceKeyWhileInserting", Art::Flaeche,
                              (Row(kA1, "1", "a") + Row(kA2, "1", "b")), Row(kA3, "3", "c"), true, false, "",
                              "mehrfach"},
                      RunCase{"DuplicateTargetKeyWhileDeleting", Art::Flaeche, Row(kA1, "5", "a"),
                              (Row(kA1, "1", "a") + Row(kA2, "1", "b")), false, true, "", "mehrfach"},
                      RunCase{"NullKeyWhileInserting", Art::Flaeche, (Row(kA1, "", "a") + Row(kA2, "1", "b")),
                              Row(kA3, "1", "c"), true, false, "", "keinen Schlüsselwert"}),
    [](const auto& p) { return std::string(p.param.name); });

// The inserted record's key: the source's key when no pair writes the target's key field (the
// cases above), the pair's value when one does.
TEST_F(FeatureDifferencesRun, APairThatWritesTheTargetKeyDecidesTheInsertedRecordsKey) {
    Layers(kHeader + Row(kA2, "2", "7"), kHeader + Row(kA1, "1", "alt1"));
    Open();
    EXPECT_EQ(Run(Art::Flaeche, true, false, 0.01,
                  [](TGMFeatureDifferences& e) {
                      e.AttQ() = {"NAME"};
                      e.AttZ() = {"NR"};
                  }),
              "");
    Close();
    EXPECT_EQ(Dump(Ziel(), "ziel"), kHeader + Out(kA1, "1", "alt1") + Out(kA2, "7", ""));
}

} // namespace
} // namespace qz

namespace qz {
namespace {

// A trigger refuses the second update: the first one, the insert and the delete before it
// are taken back with it, and the message names the refusal.
TEST_F(FeatureDifferencesRun, AFailureHalfwayLeavesTheTargetAsItWas) {
    Layers(kHeader + kQ123, kHeader + kZ134);
    Sql(Ziel(), "CREATE TRIGGER sperre BEFORE UPDATE ON ziel WHEN NEW.NR = 3 "
                "BEGIN SELECT RAISE(ABORT, 'Datensatz 3 ist gesperrt'); END;");
    const std::string vorher = Dump(Ziel(), "ziel");
    Open();
    const std::string error = Run(Art::Flaeche, true, true);
    EXPECT_NE(error.find("Datensatz 3 ist gesperrt"), std::string::npos) << error;
    Close();
    EXPECT_EQ(Dump(Ziel(), "ziel"), vorher);
    const std::string checks = test::SQLiteChecks(Ziel());
    EXPECT_EQ(checks.find_first_not_of("ok\n"), std::string::npos) << checks;
}

// Text keys that would end a spliced literal delete only their own record.
TEST_F(FeatureDifferencesRun, HostileTextKeysDeleteOnlyTheirOwnRecord) {
    Layers(kHeader + Row(kA1, "1", "a"), kHeader + Row(kA1, "1", "a") + Row(kA2, "2", "x' OR '1'='1") +
                                             Row(kA3, "3", "O'Brien") + Row(kA4, "4", "\"\"\"q\"\"\""));
    Open();
    EXPECT_EQ(Run(Art::Flaeche, false, true, 0.01,
                  [](TGMFeatureDifferences& e) {
                      e.KeyQ = e.KeyZ = "NAME";
                      e.AttQ() = {"NR"};
                      e.AttZ() = {"NR"};
                  }),
              "");
    Close();
    EXPECT_EQ(Dump(Ziel(), "ziel"), kHeader + Out(kA1, "1", "a"));
}

// Decimal keys under the users' settings ("1,5") select their record all the same.
TEST_F(FeatureDifferencesRun, DecimalKeysDeleteTheirRecord) {
    Layers(kHeader + Row(kA1, "1.5", "a"), kHeader + Row(kA1, "1.5", "a") + Row(kA2, "2.25", "b"));
    Open();
    EXPECT_EQ(Run(Art::Flaeche, false, true), "");
    Close();
    EXPECT_EQ(Dump(Ziel(), "ziel"), kHeader + Row(kA1, "1.5", "a"));
}

// Lines and points: a moved vertex is written, an unchanged geometry is not.
struct KindCase {
    const char* name;
    Art art;
    const char* quelle;
    const char* ziel;
    bool rewritten;
    const char* written = nullptr; // what a rewritten target holds, when it is not the source
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class KindCases : public FeatureDifferencesRun, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindCases, GeometryWrittenOnlyWhenChanged) {
    const KindCase& c = GetParam();
    Layers(kHeader + Row(c.quelle, "1", "a"), kHeader + Row(c.ziel, "1", "a"));
    Open();
    EXPECT_EQ(Run(c.art, false, false, 0.01), "");
    Close();
    EXPECT_EQ(Dump(Ziel(), "ziel"), kHeader + Out(!c.rewritten ? c.ziel
                                                  : c.written  ? c.written
                                                               : c.quelle,
                                                  "1", "a"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KindCases,
    ::testing::Values(
        KindCase{"LineMovedVertex", Art::Linie, "\"LINESTRING (0 0,5 1,10 0)\"",
                 "\"LINESTRING (0 0,5 0,10 0)\"", true},
        KindCase{"LineUnchanged", Art::Linie, "\"LINESTRING (0 0,5 0,10 0)\"",
                 "\"LINESTRING (0 0,5 0,10 0)\"", false},
        KindCase{"LineWithinTolerance", Art::Linie, "\"LINESTRING (0 0,5 0.001,10 0)\"",
                 "\"LINESTRING (0 0,5 0,10 0)\"", false},
        KindCase{"AreaVertexAdded", Art::Flaeche, "\"POLYGON ((0 0,5 0,10 0,10 10,0 10,0 0))\"",
                 "\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\"", true},
        KindCase{"PointMoved", Art::Punkt, "\"POINT (3 4)\"", "\"POINT (1 2)\"", true},
        KindCase{"PointUnchanged", Art::Punkt, "\"POINT (1 2)\"", "\"POINT (1 2)\"", false},
        // A vertex that lands on a target point keeps its own height.
        KindCase{"LineMovedOntoOldVerticesKeepsItsHeights", Art::Linie,
                 "\"LINESTRING Z (1 1 7,2 2 8,3 3 9)\"", "\"LINESTRING Z (0 0 5,1 1 6,2 2 7)\"", true},
        KindCase{"PointSnappedOntoTheTargetKeepsItsHeight", Art::Punkt, "\"POINT Z (1.005 2 9)\"",
                 "\"POINT Z (1 2 5)\"", true, "\"POINT Z (1 2 9)\""},
        KindCase{"AreaKeepsItsHeights", Art::Flaeche, "\"POLYGON Z ((0 0 1,11 0 2,10 10 3,0 10 4,0 0 1))\"",
                 "\"POLYGON Z ((0 0 1,10 0 2,10 10 3,0 10 4,0 0 1))\"", true},
        // Two sides without a geometry are equal: an untouched empty value stays empty.
        KindCase{"PointBothEmpty", Art::Punkt, "\"POINT EMPTY\"", "\"POINT EMPTY\"", false},
        KindCase{"LineBothEmpty", Art::Linie, "\"LINESTRING EMPTY\"", "\"LINESTRING EMPTY\"", false},
        KindCase{"AreaBothEmpty", Art::Flaeche, "\"POLYGON EMPTY\"", "\"POLYGON EMPTY\"", false},
        KindCase{"AreaEmptiedBecomesNull", Art::Flaeche, "", "\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\"",
                 true}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz

namespace qz {
namespace {

using ole::ComPtr;

ComPtr<gdo::GDatabase> DatabaseOf(host::TGMConnection& connection) {
    ComPtr<IDispatch> database;
    ole::OleCheck(connection.get_Database(database.out()));
    return database.As<gdo::GDatabase>();
}

void SetProperty(gdo::GDatabase& db, const char* name, bool value) {
    ComPtr<IDispatch> set;
    ole::OleCheck(db.raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), set.out()));
    LONG status = 0;
    ole::OleCheck(set.As<gdo::ExtendedPropertySet>()->raw_SetPropertyValue(
        ole::Bstr(name).get(), ole::Variant::FromBool(value), &status));
}

// The special field goes back from the target into the source, for matched and inserted
// records alike; the source's changes are its own transaction, rolled back with the target's.
TEST_F(FeatureDifferencesRun, SpecialFieldGoesBackIntoTheSourceAndIsRolledBackWithTheTarget) {
    const std::string header = "WKT,NR,NAME,OV\n";
    const auto row = [](const char* wkt, const char* nr, const char* ov) {
        return std::string(wkt) + "," + nr + ",n," + ov + "\n";
    };
    Layers(header + row(kA1, "1", "") + row(kA2, "2", "") + row(kA3, "3", ""),
           header + row(kA1, "1", "z1") + row(kA3, "3", "z3"));
    const auto special = [](TGMFeatureDifferences& e) { e.OrvadaQ = e.OrvadaZ = "OV"; };
    const auto ovColumn = [&](const std::string& gpkg, const char* layer) {
        return test::RunCommand("sqlite3 " + test::ShellQuote(gpkg) + " " +
                                test::ShellQuote(std::string("SELECT NR || '=' || IFNULL(OV, '-') FROM ") +
                                                 layer + " ORDER BY NR"))
            .output;
    };

    // A refused insert ends the run after both matches wrote their special field back.
    Sql(Ziel(),
        "CREATE TRIGGER sperre BEFORE INSERT ON ziel BEGIN SELECT RAISE(ABORT, 'kein Einfügen'); END;");
    Open();
    EXPECT_NE(Run(Art::Flaeche, true, false, 0.01, special).find("kein Einfügen"), std::string::npos);
    Close();
    EXPECT_EQ(ovColumn(Quelle(), "quelle"), "1=-\n2=-\n3=-\n");

    Sql(Ziel(), "DROP TRIGGER sperre;");
    Open();
    EXPECT_EQ(Run(Art::Flaeche, true, false, 0.01, special), "");
    Close();
    EXPECT_EQ(ovColumn(Quelle(), "quelle"), "1=z1\n2=-\n3=z3\n");
    EXPECT_EQ(ovColumn(Ziel(), "ziel"), "1=z1\n2=-\n3=z3\n");
}

// A transaction the user holds with changes in it stays the user's: the run's changes join
// it, and the user's rollback takes them back.
TEST_F(FeatureDifferencesRun, AUsersOpenTransactionIsLeftToItsOwner) {
    Layers(kHeader + kQ123, kHeader + kZ134);
    const std::string vorher = Dump(Ziel(), "ziel");
    Open();
    ComPtr<gdo::GDatabase> db = DatabaseOf(*ziel);
    SetProperty(*db, "TransactionEdit", true);
    ASSERT_EQ(db->raw_BeginTrans(), S_OK);
    SetProperty(*db, "Uncommited", true);
    EXPECT_EQ(Run(Art::Flaeche, true, true), "");
    SetProperty(*db, "TransactionEdit", true);
    ASSERT_EQ(db->raw_Rollback(), S_OK);
    db = nullptr;
    Close();
    EXPECT_EQ(Dump(Ziel(), "ziel"), vorher);
}

} // namespace
} // namespace qz

namespace qz {
namespace {

// A coordinate that is no number ends the run with a message naming the class and the record.
TEST_F(FeatureDifferencesRun, ANaNCoordinateIsNamedAndChangesNothing) {
    Layers(kHeader + Row("\"LINESTRING (0 0,5 1,10 0)\"", "7", "a"),
           kHeader + Row("\"LINESTRING (0 0,5 1,10 0)\"", "7", "b"));
    // The source's middle vertex made NaN in its stored bytes (GeoPackage header, then WKB).
    Sql(Quelle(), "DROP TRIGGER rtree_quelle_geom_update1; DROP TRIGGER rtree_quelle_geom_update2; "
                  "DROP TRIGGER rtree_quelle_geom_update3; DROP TRIGGER rtree_quelle_geom_update4; "
                  "UPDATE quelle SET geom = x'47500001187A0000"
                  "010200000003000000"
                  "00000000000000000000000000000000"
                  "000000000000F87F000000000000F03F"
                  "00000000000024400000000000000000';");
    const std::string vorher = Dump(Ziel(), "ziel");
    Open();
    const std::string error = Run(Art::Linie, false, false);
    EXPECT_NE(error.find("\"quelle\""), std::string::npos) << error;
    EXPECT_NE(error.find("7"), std::string::npos) << error;
    Close();
    EXPECT_EQ(Dump(Ziel(), "ziel"), vorher);
}

} // namespace
} // namespace qz

namespace qz {
namespace {

// One side's record 3 holds a geometry cut short; record 1 is written before it is reached.
struct BrokenCase {
    const char* name;
    bool quelleBroken, zielBroken;
    const char* quelle3;  // the source's record 3
    std::string expected; // the target afterwards; empty: unchanged, the run ends
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenCases : public FeatureDifferencesRun, public ::testing::WithParamInterface<BrokenCase> {
protected:
    // Record 3's stored geometry cut after the first ring's point count (GeoPackage header,
    // envelope, WKB polygon head): no program can read it whole.
    void Break(const std::string& gpkg, const std::string& layer) {
        std::string sql;
        for (const char* update : {"update1", "update2", "update3", "update4"})
            sql += "DROP TRIGGER rtree_" + layer + "_geom_" + update + "; ";
        Sql(gpkg, sql + "UPDATE " + layer + " SET geom = substr(geom, 1, 60) WHERE NR = 3;");
    }
};

// A target geometry that cannot be read is replaced by the source's, and a second run finds
// nothing left to do; a source geometry that cannot be read ends the run naming class and key.
TEST_P(BrokenCases, TargetReplacedSourceNamed) {
    const BrokenCase& c = GetParam();
    Layers(kHeader + Row(kA1, "1", "neu1") + Row(c.quelle3, "3", "a3"),
           kHeader + Row(kA1, "1", "alt1") + Row(kA3, "3", "a3"));
    if (c.quelleBroken) Break(Quelle(), "quelle");
    if (c.zielBroken) Break(Ziel(), "ziel");
    const std::string vorher = Dump(Ziel(), "ziel");
    Open();
    const std::string error = Run(Art::Flaeche, false, false);
    Close();
    if (c.expected.empty()) {
        EXPECT_NE(error.find("Die Geometrie des Datensatzes 3 der Quellklasse \"quelle\": "
                             "WKB-Geometrie ist unvollständig"),
                  std::string::npos)
            << error;
        EXPECT_EQ(Dump(Ziel(), "ziel"), vorher);
        return;
    }
    EXPECT_EQ(error, "");
    const std::string nachher = Dump(Ziel(), "ziel");
    EXPECT_EQ(nachher, kHeader + c.expected);
    Open();
    EXPECT_EQ(Run(Art::Flaeche, false, false), "");
    Close();
    EXPECT_EQ(Dump(Ziel(), "ziel"), nachher);
}

INSTANTIATE_TEST_SUITE_P(Broken, BrokenCases,
                         ::testing::Values(BrokenCase{"TargetTakesTheSourcesGeometry", false, true, kA2,
                                                      Out(kA1, "1", "neu1") + Out(kA2, "3", "a3")},
                                           BrokenCase{"TargetTakesTheSourcesEmptyGeometry", false, true, "",
                                                      Out(kA1, "1", "neu1") + Out("", "3", "a3")},
                                           BrokenCase{"SourceEndsTheRun", true, false, kA3, ""},
                                           BrokenCase{"BothEndTheRunAtTheSource", true, true, kA3, ""}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz
