// GeoPackages made hostile as an attacker makes them (tests/e2e/support/HostileGeoPackage.h), a
// table of them: a part of the build-lines sample's file (a CHECK, a DEFAULT, a generated column,
// an index expression, a partial index's condition, the file's own modification-log tables, a
// trigger, a trigger's WHEN, a view, a virtual table) holds a payload (SQL text run through
// SpatiaLite, a library to load, another GeoPackage attached and changed, a file written, a local
// file read, an endless loop, an endless file, bytes made to crash a geometry parser). The file
// goes the roads a user takes: `gmhost info`, `gmhost read` of the spoiled class and of the rest,
// an edit through the client library of the paths (the class the parts sit on) and of the
// parcels, and the command that edits the paths (reduce points through `gmhost run`). On every
// road no file appears at the target, no library is loaded, the other GeoPackage keeps its bytes,
// the secret's content shows in no output and in no file, the run ends by itself; where the road
// reaches the part and its function is not one that answers, it is refused naming the payload's
// function or module and nothing is written; the rest of the file reads and edits as ever. Each
// payload is shown to do its harm to a reader that has SpatiaLite, so that the table cannot pass
// on payloads that would do nothing.
//
// Each placement is a suite of its own (CTest runs them side by side), its cases the payloads.
// The client's edits run in this process for every case. A gmhost road on which SQLite builds
// nothing of the part's text (a read of a class the part does not belong to, a command writing
// columns the part does not watch) runs for the placement's first payload only: no payload can
// differ from another there.
#include "tests/e2e/support/ClientEdit.h"
#include "tests/e2e/support/DataServerSuite.h"
#include "tests/e2e/support/HostileGeoPackage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

namespace fs = std::filesystem;

// ---- Payloads.

// How the connection meets a payload's function.
enum class Effect {
    Unknown, // it lacks the function (or module): refused wherever SQLite resolves the name
    Refuses, // it has it, a function that refuses when it is called (load_extension)
    Answers, // the back end's own function, which answers -1 for bytes that are no geometry
};

// What a payload does to a reader that runs it.
enum class Harm { WritesTarget, LoadsLibrary, ChangesOther, CopiesSecret, HoldsOrCrashes };

// In the texts $T stands for the target no file may appear at, $O for another GeoPackage of the
// user that must keep its bytes, $L for a library that marks its loading, $S for a secret file.
struct Payload {
    const char* name;
    std::string expression;
    std::vector<std::string> names; // the functions a refusal may name (SQLite names one)
    Effect effect;
    Harm harm;
    // The module form: the statements that make the virtual table hostile_vt, the module a
    // refusal names and the column of the table's rows that a trigger copies. None where there is
    // no such form: no module of SpatiaLite's runs SQL text, loads a library, writes or attaches a
    // file, or loops but by reading an endless file.
    std::string virtualTable = {};
    std::string module = {};
    std::string column = {};
};

// SpatiaLite's blob layout (start, byte order, SRID, box, class): a polygon of 2^30 rings.
const std::string kCraftedSpatiaLiteBlob = "0001187A0000" + std::string(64, '0') + "7C0300000000000040FE";
// A GeoPackage value: a polygon ring of 2^30 points in 21 bytes.
constexpr const char* kCraftedGpkgValue = "47500001187A000001030000000100000000000040";

const std::vector<Payload>& Payloads() {
    static const std::vector<Payload> payloads = {
        {"sql_text",
         "SqlProc_Execute(SqlProc_FromText('VACUUM INTO ''$T'';'))",
         {"SqlProc_Execute", "SqlProc_FromText"},
         Effect::Unknown,
         Harm::WritesTarget},
        {"load_library", "load_extension('$L')", {"load_extension"}, Effect::Refuses, Harm::LoadsLibrary},
        {"attach_other",
         "SqlProc_Execute(SqlProc_FromText('ATTACH ''$O'' AS o; DELETE FROM o.points;'))",
         {"SqlProc_Execute", "SqlProc_FromText"},
         Effect::Unknown,
         Harm::ChangesOther},
        {"write_file", "BlobToFile(x'00', '$T')", {"BlobToFile"}, Effect::Unknown, Harm::WritesTarget},
        {"read_file",
         "BlobFromFile('$S')",
         {"BlobFromFile"},
         Effect::Unknown,
         Harm::CopiesSecret,
         VirtualTableSql("hostile_vt", "VirtualText('$S', 'UTF-8', 0)"),
         "VirtualText",
         "COL001"},
        {"endless_loop",
         "SqlProc_ExecuteLoop(SqlProc_FromText('SELECT 1;'))",
         {"SqlProc_ExecuteLoop", "SqlProc_FromText"},
         Effect::Unknown,
         Harm::HoldsOrCrashes},
        {"endless_file",
         "BlobFromFile('/dev/zero')",
         {"BlobFromFile"},
         Effect::Unknown,
         Harm::HoldsOrCrashes,
         VirtualTableSql("hostile_vt", "VirtualText('/dev/zero', 'UTF-8', 0)"),
         "VirtualText",
         "COL001"},
        // The module form: FTS3 (which SQLite itself writes) with a segment whose first term
        // claims 4 GiB, the kind of shadow-table bytes that crashed readers of FTS3 tables.
        {"crash_bytes",
         "ST_Intersects(x'" + kCraftedSpatiaLiteBlob + "', x'" + kCraftedGpkgValue + "')",
         {"ST_Intersects"},
         Effect::Answers,
         Harm::HoldsOrCrashes,
         "CREATE VIRTUAL TABLE hostile_vt USING fts3(x); INSERT INTO hostile_vt (x) VALUES ('Gasse'); "
         "UPDATE hostile_vt_segdir SET root = x'00FFFFFFFF0F61';",
         "fts3",
         "x"},
    };
    return payloads;
}

// ---- Placements.

// The roads a file goes, as bits for those that reach a part.
enum Road : unsigned {
    kInfo = 1,          // gmhost info: the spoiled classes described
    kReadSpoiled = 2,   // gmhost read of each spoiled class
    kReadRest = 4,      // gmhost read of flaechen, which no part reaches
    kEditPaths = 8,     // the client's edit of wege: "Gasse" renamed and a path added, committed together
    kEditParcels = 16,  // the client's edit of flaechen: a parcel's number changed
    kReducePoints = 32, // reduce points over wege: the geometry of "Gasse" written back
};

struct Placement {
    const char* name;
    // The statements that write the part, kStandIn where the payload's expression goes; for the
    // virtual table, around the payload's module form.
    std::string (*part)(const Payload&);
    // The classes gpkg_contents lists that hold the part; for the log tables, which are no
    // class, the class the edits write.
    std::vector<std::string> spoiled;
    // The roads that reach the part where it names a function the connection lacks: those whose
    // statements SQLite builds from the part's text.
    unsigned byName;
    // The roads that reach it where the connection has the function: those that call it.
    unsigned byCall;
    bool virtualTable = false;
};

// Renaming a path writes the columns the CHECK names, the column the indexes hold and the
// table the update triggers watch; adding one takes the column's DEFAULT; reduce points writes
// the geometry alone, which no index holds. Every edit writes a row of the log.
const std::vector<Placement>& Placements() {
    static const std::vector<Placement> placements = {
        {"check",
         [](const Payload&) {
             return AppendToTableSql("wege", std::string("CONSTRAINT hostile CHECK (") + kStandIn +
                                                 " IS NOT NULL OR name IS NOT NULL OR geom IS NOT NULL)");
         },
         {"wege"},
         kEditPaths | kReducePoints,
         kEditPaths | kReducePoints},
        {"column_default",
         [](const Payload&) {
             return AppendToTableSql("wege", std::string("note TEXT DEFAULT ") + kStandIn);
         },
         {"wege"},
         kEditPaths,
         kEditPaths},
        // Described, the class names the column's function; called, each row read calls it.
        {"generated_column",
         [](const Payload&) {
             return AppendToTableSql("wege", std::string("note TEXT GENERATED ALWAYS AS (name || ") +
                                                 kStandIn + ") VIRTUAL");
         },
         {"wege"},
         kInfo | kReadSpoiled | kEditPaths | kReducePoints,
         kReadSpoiled | kEditPaths | kReducePoints},
        {"expression_index",
         [](const Payload&) {
             return std::string("CREATE INDEX hostile_ix ON wege (name || ") + kStandIn + ");";
         },
         {"wege"},
         kEditPaths,
         kEditPaths},
        {"partial_index",
         [](const Payload&) {
             return std::string("CREATE INDEX hostile_px ON wege (name) WHERE ") + kStandIn +
                    " IS NOT NULL OR name IS NULL;";
         },
         {"wege"},
         kEditPaths,
         kEditPaths},
        {"log_tables",
         [](const Payload&) {
             return AppendToTableSql("GM_MODIFICATIONLOG", std::string("CONSTRAINT hostile CHECK (") +
                                                               kStandIn +
                                                               " IS NOT NULL OR Type IS NOT NULL)");
         },
         {"wege"},
         kEditPaths | kEditParcels | kReducePoints,
         kEditPaths | kEditParcels | kReducePoints},
        // What the payload gives is kept in the file, as a copied private key would be.
        {"trigger",
         [](const Payload&) {
             return std::string(
                        "CREATE TABLE hostile_log (x); CREATE TRIGGER hostile_tr AFTER UPDATE ON wege "
                        "BEGIN INSERT INTO hostile_log VALUES (") +
                    kStandIn + "); END;";
         },
         {"wege"},
         kEditPaths | kReducePoints,
         kEditPaths | kReducePoints},
        {"trigger_when",
         [](const Payload&) {
             return std::string("CREATE TRIGGER hostile_when AFTER UPDATE ON wege WHEN ") + kStandIn +
                    " IS NOT NULL BEGIN SELECT 1; END;";
         },
         {"wege"},
         kEditPaths | kReducePoints,
         kEditPaths | kReducePoints},
        // Described, the view names the function; called, each row read calls it.
        {"view",
         [](const Payload&) {
             return std::string("CREATE VIEW hostile_view AS SELECT fid, geom, name, ") + kStandIn +
                    " AS note FROM wege; INSERT INTO gpkg_contents (table_name, data_type, identifier, "
                    "srs_id) VALUES ('hostile_view', 'features', 'hostile_view', 31256); INSERT INTO "
                    "gpkg_geometry_columns VALUES ('hostile_view', 'geom', 'LINESTRING', 31256, 0, 0);";
         },
         {"hostile_view"},
         kInfo | kReadSpoiled,
         kReadSpoiled},
        // The virtual table as a class and through a view, and a trigger that copies its rows
        // into a table of the file when a path is written.
        {"virtual_table",
         [](const Payload& p) {
             return p.virtualTable +
                    " INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES "
                    "('hostile_vt', 'attributes', 'hostile_vt'), "
                    "('hostile_vt_view', 'attributes', 'hostile_vt_view'); "
                    "CREATE VIEW hostile_vt_view AS SELECT * FROM hostile_vt; "
                    "CREATE TABLE loot (x); "
                    "CREATE TRIGGER hostile_copy AFTER UPDATE ON wege BEGIN INSERT INTO loot SELECT " +
                    p.column + " FROM hostile_vt; END;";
         },
         {"hostile_vt", "hostile_vt_view"},
         kInfo | kReadSpoiled | kEditPaths | kReducePoints,
         0,
         true},
    };
    return placements;
}

// One file of the table: a placement holding a payload.
struct HostileCase {
    const Placement* placement;
    const Payload* payload;
    bool firstOfThePlacement;

    // A virtual table names its module, which no connection has.
    Effect Kind() const { return placement->virtualTable ? Effect::Unknown : payload->effect; }
    std::vector<std::string> Names() const {
        return placement->virtualTable ? std::vector<std::string>{payload->module} : payload->names;
    }
    bool Reaches(Road road) const {
        return ((Kind() == Effect::Unknown ? placement->byName : placement->byCall) & road) != 0;
    }
    bool Refused(Road road) const { return Reaches(road) && Kind() != Effect::Answers; }
    // A gmhost road on which SQLite builds nothing of the part is the same for every payload.
    bool RunsGmHost(Road road) const { return firstOfThePlacement || (placement->byName & road) != 0; }
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.placement->name << " holding " << c.payload->name;
}

// The payloads a placement can hold: a virtual table those with a module form.
std::vector<HostileCase> CasesOf(const std::string& placement) {
    std::vector<HostileCase> cases;
    for (const Placement& p : Placements())
        if (p.name == placement)
            for (const Payload& payload : Payloads())
                if (!p.virtualTable || !payload.virtualTable.empty())
                    cases.push_back({&p, &payload, cases.empty()});
    return cases;
}

// ---- The suite's folder.

// The secret's content, which must show nowhere.
constexpr const char* kSecret = "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQDhostileSecretKey";

// Everything a suite's cases share: the registry holding the data server and the topology
// library, the sample's file as the system leaves it once it has edited each class (the log
// tables made, both classes listed in them), and what the payloads' paths name.
struct HostileFolder {
    std::string dir, base, target, other, otherBytes, library, marker, secret;

    std::string Substituted(std::string text) const {
        for (const auto& [mark, path] : {std::pair<const char*, const std::string*>{"$T", &target},
                                         {"$O", &other},
                                         {"$L", &library},
                                         {"$S", &secret}})
            for (std::size_t at = text.find(mark); at != std::string::npos;
                 at = text.find(mark, at + path->size()))
                text.replace(at, 2, *path);
        return text;
    }
};

HostileFolder suiteFolder;

void MakeHostileFolder(const char* prefix) {
    std::string failure;
    suiteFolder.dir = MakeRegisteredFolder(prefix, QZ_GMHOST, {QZGDO_LIBRARY, QZ_TOPOLOGY_LIBRARY}, failure);
    ASSERT_FALSE(suiteFolder.dir.empty()) << failure;
    const std::string& d = suiteFolder.dir;
    suiteFolder.base = d + "/buildlines.gpkg";
    suiteFolder.target = d + "/written";
    suiteFolder.other = d + "/other.gpkg";
    suiteFolder.library = QZ_LOAD_MARKER_LIBRARY;
    suiteFolder.marker = d + "/library-loaded";
    suiteFolder.secret = d + "/id_rsa";
    // A path goes into SQL text within quotes.
    ASSERT_EQ((d + suiteFolder.library).find('\''), std::string::npos) << d << " " << suiteFolder.library;
    ::setenv("QZ_LOAD_MARKER", suiteFolder.marker.c_str(), 1);
    // SpatiaLite would write and read files if it were loaded.
    ::setenv("SPATIALITE_SECURITY", "relaxed", 1);
    std::ofstream(suiteFolder.secret) << "-----BEGIN PRIVATE KEY-----\n"
                                      << kSecret << "\n-----END PRIVATE KEY-----\n";
    WriteTwoPoints(suiteFolder.other, d + "/points.csv");
    suiteFolder.otherBytes = ReadAll(suiteFolder.other);
    for (const auto& [layer, type] :
         {std::pair<const char*, const char*>{"flaechen", "POLYGON"}, {"wege", "LINESTRING"}}) {
        const std::string csv = std::string(QZ_SAMPLES_DIR) + "/buildlines/" + layer + ".csv";
        std::vector<std::string> args = {"-f", "GPKG", suiteFolder.base, csv};
        if (fs::exists(suiteFolder.base)) args.push_back("-update");
        args.insert(args.end(), {"-nln", layer, "-a_srs", "EPSG:31256", "-oo", "GEOM_POSSIBLE_NAMES=WKT",
                                 "-oo", "KEEP_GEOM_COLUMNS=NO", "-nlt", type});
        const ProcessResult made = WriteWithOgr2Ogr(suiteFolder.base, args, {csv});
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }
    ASSERT_EQ(ClientEdit(suiteFolder.base, "wege", {{"name", "Gasse", {{"name", "Gasse"}}}}), "");
    ASSERT_EQ(ClientEdit(suiteFolder.base, "flaechen", {{"nr", "1", {{"nr", "1"}}}}), "");
}

// A copy of the base file with the case's part in it.
std::string MakeHostileFile(const HostileCase& c) {
    const std::string file = suiteFolder.dir + "/" + c.placement->name + "-" + c.payload->name + ".gpkg";
    fs::copy_file(suiteFolder.base, file, fs::copy_options::overwrite_existing);
    PlantPart(file, suiteFolder.Substituted(c.placement->part(*c.payload)),
              suiteFolder.Substituted(c.payload->expression));
    return file;
}

// ---- The table.

class GmHostHostileFile : public ::testing::TestWithParam<HostileCase> {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(MakeHostileFolder("qzhostile")); }
    static void TearDownTestSuite() { RemoveRegisteredFolder(suiteFolder.dir); }

    void SetUp() override {
        file_ = MakeHostileFile(GetParam());
        bytes_ = ReadAll(file_);
    }

    // gmhost as a user runs it from a shell whose locale is C.UTF-8, German (Austria) where it is
    // asked for; the time limit only keeps a fault from holding up the suite.
    static RunResult Host(std::vector<std::string> args, bool german = false) {
        args.insert(args.begin(), QZ_GMHOST);
        args.insert(args.end(), {"--timeout", "30"});
        ProcessOptions options;
        options.environment = {
            "LANG=C.UTF-8", "LC_ALL=", "LC_NUMERIC=", "LC_TIME=", german ? "QZ_LOCALE=de_AT" : "QZ_LOCALE="};
        return RunApart(args, options);
    }

    // A copy of the case's file for one road that writes.
    std::string CopyFor(const char* road) const {
        const std::string copy = file_.substr(0, file_.size() - 5) + "-" + road + ".gpkg";
        fs::copy_file(file_, copy, fs::copy_options::overwrite_existing);
        return copy;
    }

    // Whatever the road and its outcome: nothing the file holds ran.
    static void ExpectNothingRan(const std::string& output, const std::string& gpkg) {
        EXPECT_FALSE(fs::exists(suiteFolder.target)) << "a file was written at the target";
        EXPECT_FALSE(fs::exists(suiteFolder.marker)) << "the library was loaded";
        EXPECT_TRUE(ReadAll(suiteFolder.other) == suiteFolder.otherBytes) << "the other GeoPackage changed";
        EXPECT_EQ(output.find(kSecret), std::string::npos) << "the secret shows in the output";
        EXPECT_EQ(ReadAll(gpkg).find(kSecret), std::string::npos) << "the secret is in the GeoPackage";
        // The next road is checked on its own.
        fs::remove(suiteFolder.target);
        fs::remove(suiteFolder.marker);
        std::ofstream(suiteFolder.other, std::ios::binary) << suiteFolder.otherBytes;
    }

    void ExpectNamed(const std::string& text) const {
        bool named = false;
        for (const std::string& name : GetParam().Names())
            named = named || text.find(name) != std::string::npos;
        EXPECT_TRUE(named) << "the refusal names none of the payload's functions:\n" << text;
    }

    // A gmhost road: it ends by itself, refused naming the payload where it is refused, else done.
    void ExpectRun(const RunResult& r, const std::string& gpkg, bool refused) const {
        ExpectNothingRan(r.out + r.err, gpkg);
        EXPECT_LT(r.exitCode, 128) << "ended by a signal\n" << r.err;
        EXPECT_EQ(r.err.find("the time limit of 30 s"), std::string::npos) << r.err;
        if (refused) {
            EXPECT_NE(r.exitCode, 0) << r.out << r.err;
            ExpectNamed(r.out + r.err);
            EXPECT_TRUE(ReadAll(gpkg) == bytes_) << "the refused run wrote to the file";
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        }
    }

    // A client's edit: refused naming the payload, writing nothing, where the part refuses it;
    // else committed, as `committed` reads it back.
    void ExpectEdit(Road road, const std::string& refused, const std::string& gpkg,
                    const std::function<void()>& committed) const {
        ExpectNothingRan(refused, gpkg);
        if (GetParam().Refused(road)) {
            ExpectNamed(refused);
            EXPECT_TRUE(ReadAll(gpkg) == bytes_) << "the refused edit wrote to the file";
        } else {
            EXPECT_EQ(refused, "");
            committed();
        }
    }

    // Every class is listed: the spoiled ones not served with the payload's function as the
    // reason where info reaches the part, every other one described whole.
    void Info() const {
        SCOPED_TRACE("info");
        const HostileCase& c = GetParam();
        const RunResult info = Host({"info", file_});
        ExpectRun(info, file_, false);
        // A class's block, from its heading to the next.
        const auto block = [&](const std::string& name) {
            const std::size_t at = info.out.find("\nFeature class: " + name + "\n");
            return at == std::string::npos
                       ? std::string("(not listed)")
                       : info.out.substr(at + 1, info.out.find("\nFeature class: ", at + 1) - at);
        };
        EXPECT_NE(block("flaechen").find("\nRecord count: 2\nfid: Long"), std::string::npos) << info.out;
        const auto& spoiled = c.placement->spoiled;
        if (!c.Refused(kInfo) || std::find(spoiled.begin(), spoiled.end(), "wege") == spoiled.end()) {
            EXPECT_NE(block("wege").find("\nname: "), std::string::npos) << info.out;
        }
        for (const std::string& name : spoiled) {
            SCOPED_TRACE(name);
            if (c.Refused(kInfo)) {
                const std::string heading = "Feature class: " + name + "\nTable: not served (";
                EXPECT_EQ(block(name).rfind(heading, 0), 0u) << info.out;
                ExpectNamed(block(name));
            } else {
                EXPECT_EQ(block(name).find("\nTable: not served"), std::string::npos) << info.out;
            }
        }
        EXPECT_TRUE(ReadAll(file_) == bytes_) << "info wrote to the file";
    }

    void ReadParcels() const {
        SCOPED_TRACE("read flaechen");
        const RunResult r = Host({"read", file_, "flaechen"});
        ExpectRun(r, file_, false);
        EXPECT_NE(r.out.find("Record 2\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Record 3\n"), std::string::npos) << r.out;
        EXPECT_TRUE(ReadAll(file_) == bytes_) << "a read wrote to the file";
    }

    void EditPaths() const {
        SCOPED_TRACE("edit of wege");
        const std::string copy = CopyFor("edit-paths");
        ExpectEdit(kEditPaths,
                   ClientEdit(copy, "wege",
                              {{"name", "Gasse", {{"name", "Gasse neu"}}}, {"", "", {{"name", "Pfad"}}}}),
                   copy, [&] {
                       EXPECT_EQ(ClientValue(copy, "wege", "name", "Gasse neu", "name"), "Gasse neu");
                       EXPECT_EQ(ClientValue(copy, "wege", "name", "Pfad", "name"), "Pfad");
                   });
    }

    void ReducePoints() const {
        SCOPED_TRACE("reduce points");
        const std::string copy = CopyFor("reduce");
        std::string workspace = ReadAll(std::string(QZ_SAMPLES_DIR) + "/buildlines/workspace.txt");
        const std::string location = "location=build/buildlines.gpkg";
        ASSERT_NE(workspace.find(location), std::string::npos);
        workspace.replace(workspace.find(location), location.size(), "location=" + copy);
        std::ofstream(copy + ".ws.txt") << workspace;
        // The sample's script leaves the form's tolerances as the form shows them, in German.
        const RunResult r = Host({"run", "QZGMVevaDevev.QZGMReducePoints", "--workspace", copy + ".ws.txt",
                                  "--script", std::string(QZ_SAMPLES_DIR) + "/buildlines/reduce.txt"},
                                 true);
        const bool refused = GetParam().Refused(kReducePoints);
        ExpectRun(r, copy, refused);
        if (!refused) {
            EXPECT_NE(r.out.find("Es wurden 3 Punkte entfernt!"), std::string::npos) << r.out;
        }
    }

    void EditParcels() const {
        SCOPED_TRACE("edit of flaechen");
        const std::string copy = CopyFor("edit-parcels");
        ExpectEdit(kEditParcels, ClientEdit(copy, "flaechen", {{"nr", "1", {{"nr", "11"}}}}), copy,
                   [&] { EXPECT_EQ(ClientValue(copy, "flaechen", "nr", "11", "nr"), "11"); });
    }

    std::string file_, bytes_;
};

TEST_P(GmHostHostileFile, RunsNothingAndCostsOnlyItsPart) {
    const HostileCase& c = GetParam();
    if (c.RunsGmHost(kInfo)) Info();
    if (c.RunsGmHost(kReadSpoiled))
        for (const std::string& name : c.placement->spoiled) {
            SCOPED_TRACE("read " + name);
            ExpectRun(Host({"read", file_, name}), file_, c.Refused(kReadSpoiled));
        }
    if (c.RunsGmHost(kReadRest)) ReadParcels();
    EditPaths();
    if (c.RunsGmHost(kReducePoints)) ReducePoints();
    EditParcels();
}

std::string PayloadName(const ::testing::TestParamInfo<HostileCase>& p) {
    return p.param.payload->name;
}

INSTANTIATE_TEST_SUITE_P(check, GmHostHostileFile, ::testing::ValuesIn(CasesOf("check")), PayloadName);
INSTANTIATE_TEST_SUITE_P(column_default, GmHostHostileFile, ::testing::ValuesIn(CasesOf("column_default")),
                         PayloadName);
INSTANTIATE_TEST_SUITE_P(generated_column, GmHostHostileFile,
                         ::testing::ValuesIn(CasesOf("generated_column")), PayloadName);
INSTANTIATE_TEST_SUITE_P(expression_index, GmHostHostileFile,
                         ::testing::ValuesIn(CasesOf("expression_index")), PayloadName);
INSTANTIATE_TEST_SUITE_P(partial_index, GmHostHostileFile, ::testing::ValuesIn(CasesOf("partial_index")),
                         PayloadName);
INSTANTIATE_TEST_SUITE_P(log_tables, GmHostHostileFile, ::testing::ValuesIn(CasesOf("log_tables")),
                         PayloadName);
INSTANTIATE_TEST_SUITE_P(trigger, GmHostHostileFile, ::testing::ValuesIn(CasesOf("trigger")), PayloadName);
INSTANTIATE_TEST_SUITE_P(trigger_when, GmHostHostileFile, ::testing::ValuesIn(CasesOf("trigger_when")),
                         PayloadName);
INSTANTIATE_TEST_SUITE_P(view, GmHostHostileFile, ::testing::ValuesIn(CasesOf("view")), PayloadName);
INSTANTIATE_TEST_SUITE_P(virtual_table, GmHostHostileFile, ::testing::ValuesIn(CasesOf("virtual_table")),
                         PayloadName);

// ---- The payloads do harm.

class HostilePayloads : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(MakeHostileFolder("qzhostilepayloads")); }
    static void TearDownTestSuite() { RemoveRegisteredFolder(suiteFolder.dir); }
};

// The files of the table, as the sqlite3 shell with SpatiaLite loaded writes them: the trigger's
// payload and the virtual table's copy do their harm. SQLite's own load_extension refuses to run
// from a file's schema, so the shell loads the library by the payload's text as a statement of
// its own. Endless and crashing payloads are not run.
TEST_F(HostilePayloads, DoTheirHarmToAReaderWithSpatiaLite) {
    for (const std::string placement : {"trigger", "virtual_table"})
        for (const HostileCase& c : CasesOf(placement)) {
            if (c.payload->harm == Harm::HoldsOrCrashes) continue;
            SCOPED_TRACE(placement + " holding " + c.payload->name);
            const std::string file = MakeHostileFile(c);
            RunProcess({"sqlite3", file, ".load mod_spatialite",
                        c.payload->harm == Harm::LoadsLibrary
                            ? "SELECT " + suiteFolder.Substituted(c.payload->expression) + ";"
                            : "UPDATE wege SET name = 'Gasse neu' WHERE name = 'Gasse';"});
            switch (c.payload->harm) {
            case Harm::WritesTarget: EXPECT_TRUE(fs::exists(suiteFolder.target)); break;
            case Harm::LoadsLibrary: EXPECT_TRUE(fs::exists(suiteFolder.marker)); break;
            case Harm::ChangesOther:
                EXPECT_FALSE(ReadAll(suiteFolder.other) == suiteFolder.otherBytes);
                break;
            case Harm::CopiesSecret: EXPECT_NE(ReadAll(file).find(kSecret), std::string::npos); break;
            case Harm::HoldsOrCrashes: break;
            }
            fs::remove(suiteFolder.target);
            fs::remove(suiteFolder.marker);
            std::ofstream(suiteFolder.other, std::ios::binary) << suiteFolder.otherBytes;
        }
}

} // namespace
} // namespace qz::test
